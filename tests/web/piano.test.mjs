// The keyboard piano in Debian's chromium, headless: a key plays the
// current instrument at once, sample for sample as the song plays a note of
// it, held while the key is down and released when it goes up; several
// keys sound together; on the grid a key also writes its note while
// writing is on (Escape switches); MIDI input plays and writes the same way.
//
// The bound on the time from a key to its first sound is far above what
// the page measures (tests/web/measure.mjs reports the figures); it only
// catches a piano that waits for something it should not.

import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {clickCell, loadPaused, nativeSamples, pageText} from './support.mjs';

const KEY_TO_SOUND_BOUND = 250;  // ms

const SONG = `instrument 1 = amplify gain=0.5 {  # organ
  0: adsr attack=200 decay=3000 sustain=0.5 release=2000 {
    0: osc sine freq=440 h1=1 h2=0.3 h3=0.1 { 1: pitch }
  }
}
pattern 0 rows=8
order 0
tempo 125
volume 200
`;

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

const soundings = (page) => page.evaluate(() => window.vornel.keyToSound().times.length);

// What left the sound output since capture() as one array.
const output = (page) => page.evaluate(() => {
  const samples = [];
  for (const block of window.vornel.captured.blocks) samples.push(...block.samples);
  return samples;
});

describe('the keyboard piano', {timeout: 300000}, () => {
  let page;
  before(async () => {
    page = await openPage(session);
    await loadPaused(page, SONG);
  });
  after(async () => { await page.close(); });

  test('a held key sounds as the song plays the note, and its release as a note-off', async () => {
    await page.click('h1');
    await page.evaluate(() => window.vornel.capture());
    await page.keyboard.down('KeyZ');
    await page.waitForFunction(() => window.vornel.keyToSound().times.length === 1);
    await page.waitForTimeout(400);
    await page.keyboard.up('KeyZ');
    await page.waitForTimeout(600);
    await page.evaluate(() => window.vornel.capture(false));
    const heard = await output(page);
    const onset = heard.findIndex((value) => value !== 0);
    assert.ok(onset >= 0, 'nothing sounded');
    // The held part: C-4 on instrument 1, as the song's first row plays it.
    const song = nativeSamples(SONG.replace('pattern 0 rows=8\n', 'pattern 0 rows=8\n00 | C-4 01\n'));
    let differ = 0;
    for (let i = 0; i < 8000; i++) if (Math.abs(heard[onset + i] * 32768 - song[i]) > 1) differ += 1;
    assert.equal(differ, 0);
    // Released, it fades to silence and stays there.
    assert.ok(heard.length > onset + 44100 * 0.9, `${heard.length - onset} samples heard`);
    assert.ok(heard.slice(-4410).every((value) => value === 0), 'still sounding after the release');
    const {times, outputLatency, baseLatency} = await page.evaluate(() => window.vornel.keyToSound());
    assert.ok(times[0] < KEY_TO_SOUND_BOUND, `${times[0]} ms from the key to the sound`);
    assert.equal(typeof outputLatency, 'number');
    assert.equal(typeof baseLatency, 'number');
  });

  test('several keys sound together, each until its own key goes up', async () => {
    const before = await soundings(page);
    await page.click('h1');
    await page.evaluate(() => window.vornel.capture());
    for (const key of ['KeyZ', 'KeyC', 'KeyB']) await page.keyboard.down(key);
    await page.waitForFunction((n) => window.vornel.keyToSound().times.length === n + 3, before);
    await page.keyboard.up('KeyZ');
    await page.keyboard.up('KeyC');
    await page.waitForTimeout(400);
    // One key still down: the output still sounds.
    const held = await output(page);
    assert.ok(held.slice(-2000).some((value) => value !== 0));
    await page.keyboard.up('KeyB');
    await page.waitForTimeout(600);
    const released = await output(page);
    assert.ok(released.slice(-4410).every((value) => value === 0));
    await page.evaluate(() => window.vornel.capture(false));
  });

  test('on the grid a key writes its note while writing is on, and Escape switches', async () => {
    await loadPaused(page, SONG);
    await clickCell(page, 0, 0);
    const before = await soundings(page);
    await page.keyboard.press('KeyZ');
    assert.match(await pageText(page), /^00 \| C-4 01 \.\.\. \.\.\.$/m);
    await page.keyboard.press('Escape');
    assert.equal(await page.getAttribute('#editing', 'aria-pressed'), 'false');
    const text = await pageText(page);
    await page.keyboard.press('KeyX');
    await page.waitForFunction((n) => window.vornel.keyToSound().times.length === n + 2, before);
    assert.equal(await pageText(page), text, 'played only, nothing written');
    await page.keyboard.press('Escape');
    assert.equal(await page.getAttribute('#editing', 'aria-pressed'), 'true');
  });
});

describe('MIDI input', {timeout: 120000}, () => {
  test('a MIDI key plays, and on the grid writes its note', async () => {
    // A MIDI input of our own, where the page asks for one.
    const page = await openPage(session, undefined, () => {
      const input = {onmidimessage: null};
      window.midiInput = input;
      navigator.requestMIDIAccess = async () => ({inputs: new Map([['test', input]]), onstatechange: null});
    });
    await loadPaused(page, SONG);
    await clickCell(page, 0, 0);
    await page.waitForFunction(() => window.midiInput.onmidimessage !== null);
    // MIDI note 69 is A-4.
    await page.evaluate(() => window.midiInput.onmidimessage({data: [0x90, 69, 100], timeStamp: performance.now()}));
    await page.waitForFunction(() => window.vornel.keyToSound().times.length === 1);
    await page.evaluate(() => window.midiInput.onmidimessage({data: [0x80, 69, 0], timeStamp: performance.now()}));
    assert.match(await pageText(page), /^00 \| A-4 01 \.\.\. \.\.\.$/m);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
