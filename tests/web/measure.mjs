// Measures the page in headless chromium: the time from opening it to its
// first sound, the speed of window.vornel.render on the shipped song (times
// real time), how soon an edit of the master volume and of the pattern
// playing at order entries 0, 6 and 12 is heard after the last keystroke
// (the editor's typing pause included), and how soon previous, next and a
// seek are heard. Needs the page built (scripts/web.sh --build):
//
//   node tests/web/measure.mjs [RUNS]
//
// The first sound is when the sound output starts to play the song
// (AudioWorklet), in ms from the start of navigation, plus the audio
// context's output latency as the browser reports it. "Heard" is when the
// sound output reports playing the new song or place.

import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {openBrowser, openPage, sourceDir} from './browser.mjs';
import {logWhatIsHeard, playAt, timeEditHeard, timeUntilHeard, withPatternEdited} from './heard.mjs';

const runs = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const report = (what, values) => console.log(`${what}: median ${median(values).toFixed(0)} ms ` +
                                             `(runs: ${values.map((ms) => ms.toFixed(0)).join(', ')})`);
// The time until heard, or Infinity when it was not heard within the limit.
const orNever = (measuring) => measuring.then((result) => result.ms, () => Infinity);
const session = await openBrowser();
try {
  const firstSounds = [];
  for (let run = 0; run < runs; run++) {
    const page = await openPage(session);
    await page.waitForFunction(() => window.vornel.firstSound() !== null, null, {timeout: 10000});
    firstSounds.push(await page.evaluate(() => window.vornel.firstSound()));
    await page.close();
  }
  console.log(`first sound: median ${median(firstSounds).toFixed(0)} ms after opening the page ` +
              `(runs: ${firstSounds.map((ms) => ms.toFixed(0)).join(', ')})`);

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

  // Each run on a page of its own, playing from its start; the song is
  // given a few seconds to settle first.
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
    for (const entry of [0, 6, 12]) {
      const there = await reached(entry, 24);
      let text = (await page.inputValue('#editor')).replace(/^volume \d+$/m, `volume ${81 + entry + run}`);
      note(`edit of the master volume at entry ${entry}`, there ? await orNever(timeEditHeard(page, text)) : Infinity);
      text = withPatternEdited(text, entry);
      note(`edit of the pattern playing at entry ${entry}`, there ? await orNever(timeEditHeard(page, text)) : Infinity);
    }
    await page.close();
  }
  for (const [what, values] of Object.entries(heard)) report(`${what}, until heard`, values);
} finally {
  await session.close();
}
