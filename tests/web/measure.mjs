// Measures the page in headless chromium: the time from opening it to its
// first sound, the speed of window.vornel.render on the shipped song (times
// real time), the time from a piano key to its first sound leaving the
// sound output, the time from an edit to the edited song leaving the output
// (applied, and typed on the grid), and how soon an edit in the text box of
// the master volume and of the pattern playing at order entries 0, 6, 10
// and 12 is heard after the last keystroke (the editor's typing pause
// included), and how soon previous, next and a seek are heard. Entry 10
// plays the pattern that entry 0 plays: an edit of it changes rows at the
// song's start too. Needs the page built (scripts/web.sh --build):
//
//   node tests/web/measure.mjs [RUNS [PART...]]
//
// PART names what to measure, all of it when none is given: first-sound,
// render-speed, key-to-sound, edit-to-ear, jumps-and-text-edits.
//
// The first sound is when the sound output starts to play the song
// (AudioWorklet), in ms from the start of navigation. A key's sound is its
// first non-zero sample leaving the output (by the audio context's clock,
// whenever the output's message of it reaches the page); an edit or a jump
// is heard when the sound output reports playing the new song or place.
// The audio context's own latency (outputLatency, baseLatency, as the
// browser reports them) comes after all of these.

import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {openBrowser, openPage, sourceDir} from './browser.mjs';
import {logWhatIsHeard, playAt, timeEditHeard, timeUntilHeard, withPatternEdited} from './heard.mjs';

const runs = Number(process.argv[2] || 5);
const parts = process.argv.slice(3);
const measuring = (part) => parts.length === 0 || parts.includes(part);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const list = (values) => values.map((ms) => ms.toFixed(0)).join(', ');
const report = (what, values) => console.log(`${what}: median ${median(values).toFixed(0)} ms (runs: ${list(values)})`);
// The time until heard, or Infinity when it was not heard within the limit.
const orNever = (measuring) => measuring.then((result) => result.ms, () => Infinity);
const shipped = readFileSync(join(sourceDir, 'data/song.txt'), 'utf8');
const session = await openBrowser();

async function firstSound() {
  const firstSounds = [];
  for (let run = 0; run < runs; run++) {
    const page = await openPage(session);
    await page.waitForFunction(() => window.vornel.firstSound() !== null, null, {timeout: 10000});
    firstSounds.push(await page.evaluate(() => window.vornel.firstSound()));
    await page.close();
  }
  console.log(`first sound: median ${median(firstSounds).toFixed(0)} ms after opening the page (runs: ${list(firstSounds)})`);
}

async function renderSpeed() {
  const page = await openPage(session);
  await page.evaluate(() => window.vornel.pause());
  const song = [...readFileSync(join(sourceDir, 'data/song.bin'))];
  const speeds = [];
  for (let run = 0; run < Math.max(1, Math.min(runs, 3)); run++) {
    const result = await page.evaluate(async (bytes) => {
      const samples = await window.vornel.render(new Uint8Array(bytes));
      return {seconds: samples.length / 44100, ...window.vornel.lastRender};
    }, song);
    speeds.push(result.seconds / (result.milliseconds / 1000));
  }
  console.log(`render of the shipped song: median ${median(speeds).toFixed(1)}x real time ` +
              `(runs: ${speeds.map((x) => x.toFixed(1)).join(', ')})`);
  await page.close();
}

// Piano keys on the shipped song's first instrument, the song stopped and
// playing.
async function keyToSound() {
  const page = await openPage(session);
  for (const playing of [false, true]) {
    await page.evaluate(async (playing) => {
      if (playing) await window.vornel.play();
      else await window.vornel.pause();
    }, playing);
    await page.click('h1');
    const before = (await page.evaluate(() => window.vornel.keyToSound())).times.length;
    for (let run = 0; run < Math.max(runs, 5); run++) {
      await page.keyboard.down('KeyZ');
      await page.waitForTimeout(200);
      await page.keyboard.up('KeyZ');
      await page.waitForTimeout(200);
    }
    const {times, outputLatency, baseLatency} = await page.evaluate(() => window.vornel.keyToSound());
    const measured = times.slice(before);
    console.log(`key to sound, the song ${playing ? 'playing' : 'stopped'}: median ${median(measured).toFixed(1)} ms ` +
                `(runs: ${measured.map((ms) => ms.toFixed(1)).join(', ')}); then the audio context's ` +
                `outputLatency ${(outputLatency * 1000).toFixed(1)} ms, baseLatency ${(baseLatency * 1000).toFixed(1)} ms`);
  }
  await page.close();
}

// The shipped song playing at an order entry; a note of the pattern that
// plays changes (row 40, ahead of the sound): applied with
// window.vornel.edit (what the editor does after its pause), and typed on
// the grid at row 44 (a key, then the grid's own short pause).
async function editToEar() {
  const page = await openPage(session);
  page.on('crash', () => console.log('the page crashed'));
  for (const entry of [0, 6, 10, 12]) {
    const applied = [];
    const typed = [];
    const pianoBefore = (await page.evaluate(() => window.vornel.keyToSound())).times.length;
    for (let run = 0; run < Math.max(1, Math.min(runs, 3)); run++) {
      await page.evaluate(async ([text, entry]) => {
        await window.vornel.pause();
        await window.vornel.load(text);
        await window.vornel.seek(entry, 0);
        await window.vornel.play();
      }, [shipped, entry]);
      await page.waitForFunction((entry) => window.vornel.position().order === entry && window.vornel.position().row >= 2,
                                 entry, {timeout: 60000});
      applied.push(await page.evaluate(async () => {
        const text = window.vornel.text();
        const start = text.indexOf(`\npattern ${Number(document.getElementById('pattern').textContent)} rows=`);
        const row = text.indexOf('\n40 | ', start);
        const end = text.indexOf('\n', row + 1);
        const cells = text.slice(row + 1, end).split('|');
        cells[1] = cells[1].startsWith(' C-5 01') ? ' D-5 01 ... ... ' : ' C-5 01 ... ... ';
        const started = performance.now();
        const {revision} = await window.vornel.edit(text.slice(0, row + 1) + cells.join('|') + text.slice(end));
        while (window.vornel.heardAt(revision) === null) await new Promise((done) => setTimeout(done, 5));
        return window.vornel.heardAt(revision) - started;
      }));
      // The cursor to row 44 of channel 8 with the keys (a click would move
      // the song there), then a note.
      await page.focus('[role=gridcell][tabindex="0"]');
      for (const key of ['Home', 'PageDown', 'PageDown', ...new Array(12).fill('ArrowDown'), ...new Array(7).fill('Tab')]) {
        await page.keyboard.press(key);
      }
      const before = await page.evaluate(() => {
        addEventListener('keydown', () => { window.pressedAt = performance.now(); }, {capture: true, once: true});
        return window.vornel.position().revision;
      });
      await page.keyboard.press('KeyZ');
      typed.push(await page.evaluate(async (before) => {
        while (window.vornel.position().revision === before) await new Promise((done) => setTimeout(done, 5));
        return window.vornel.heardAt(window.vornel.position().revision) - window.pressedAt;
      }, before));
    }
    const keys = (await page.evaluate(() => window.vornel.keyToSound())).times.slice(pianoBefore);
    console.log(`edit to ear at order entry ${entry}: applied ${median(applied).toFixed(0)} ms (runs: ${list(applied)}), ` +
                `typed on the grid ${median(typed).toFixed(0)} ms (runs: ${list(typed)}), ` +
                `the typed key's own sound ${median(keys).toFixed(0)} ms (runs: ${list(keys)})`);
  }
  await page.close();
}

// Jumps and edits in the text box, each run on a page of its own.
async function jumpsAndTextEdits() {
  // The song plays from its start and is given a few seconds to settle.
  const heard = {};
  const note = (what, ms) => (heard[what] = heard[what] || []).push(ms);
  for (let run = 0; run < Math.max(1, Math.min(runs, 3)); run++) {
    const page = await openPage(session);
    await logWhatIsHeard(page);
    await page.waitForTimeout(3000);
    // The jumps first; then the edits, which may leave the page unable to
    // get to a place (an edit that never took over): then what was to be
    // heard there counts as never heard.
    const reached = (entry, row) => playAt(page, entry, row, 120000).then(() => true, () => false);
    const atTwelve = await reached(12, 8);
    for (const [what, act, entry] of [
      ['previous (12 to 11)', () => document.getElementById('previous').click(), 11],
      ['next (11 to 12)', () => document.getElementById('next').click(), 12],
      ['seek (12 to 6)', () => window.vornel.seek(6, 0), 6],
    ]) {
      note(what, atTwelve ? await orNever(timeUntilHeard(page, act, (report, entry) => report.order === entry, entry))
                       : Infinity);
      await page.waitForTimeout(500);
    }
    for (const entry of [0, 6, 10, 12]) {
      const there = await reached(entry, 24);
      let text = (await page.inputValue('#editor')).replace(/^volume \d+$/m, `volume ${81 + entry + run}`);
      note(`edit of the master volume at entry ${entry}`, there ? await orNever(timeEditHeard(page, text)) : Infinity);
      text = withPatternEdited(text, entry);
      note(`edit of the pattern playing at entry ${entry}`, there ? await orNever(timeEditHeard(page, text)) : Infinity);
    }
    await page.close();
  }
  for (const [what, values] of Object.entries(heard)) report(`${what}, until heard`, values);
}

try {
  if (measuring('first-sound')) await firstSound();
  if (measuring('render-speed')) await renderSpeed();
  if (measuring('key-to-sound')) await keyToSound();
  if (measuring('edit-to-ear')) await editToEar();
  if (measuring('jumps-and-text-edits')) await jumpsAndTextEdits();
} finally {
  await session.close();
}
