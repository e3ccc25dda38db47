// Faults found by a musician trying the page, each kept fixed: a
// double-click on an order entry plays from it; undo after a click leaves
// one cursor; `library "NAME"` reads in the text box; a song that wraps
// around says so, with its level; a field says what it did not take; a file
// that is no song is named before anything is asked, where it is seen; the
// pattern loop and a new song's hint go when they no longer apply.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {
  answer, clickCell, compiled, EDITOR_SONG as SONG, loadPaused, nativeHash, pageRenderHash, pageText, songFile, tool,
} from './support.mjs';

const work = mkdtempSync(join(tmpdir(), 'vornel-web-trial-'));
// `library "NAME"` in the native tool's texts comes from the source tree's
// library, as on the page.
process.env.VORNEL_LIBRARY = songFile('library');

let session;
before(async () => { session = await openBrowser(); });
after(async () => {
  await session.close();
  rmSync(work, {recursive: true, force: true});
});

// A song whose first instrument is three times full scale: at volume 160 its
// mix goes beyond the 16-bit range.
const LOUD = `instrument 1 = amplify gain=3 {
  0: adsr attack=100 decay=2000 sustain=0.6 release=3000 {
    0: osc square freq=440 h1=1 { 1: pitch }
  }
}

pattern 0 rows=8
00 | C-4 01
04 | === ..

order 0
tempo 120
volume 160
`;

// What `vornel render` says of a song text: "N samples wrapped around".
function nativeWrapped(text) {
  const out = execFileSync(tool, ['render', '-', join(work, 'out.wav')], {input: text, encoding: 'utf8'});
  return Number(out.match(/(\d+) samples? wrapped around/)[1]);
}

// Drops a file with `bytes` named `name` on the page.
const drop = (page, name, bytes) => page.evaluate(([name, bytes]) => {
  const transfer = new DataTransfer();
  transfer.items.add(new File([new Uint8Array(bytes)], name));
  document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
}, [name, [...bytes]]);

const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108020000009077', 'hex');

describe('the trial', {timeout: 300000}, () => {
  let page;
  before(async () => {
    page = await openPage(session);
    await loadPaused(page, SONG);
  });
  after(async () => { await page.close(); });

  test('a text that makes the reader\'s memory grow is read', async () => {
    // 47 MB of comment lines before the song: more than the reader's
    // WebAssembly memory holds when it starts.
    const result = await page.evaluate(async (song) => {
      const {readSongText} = await import('./song_text.js');
      const text = `${'# a long comment line to make the text large\n'.repeat(1 << 20)}${song}`;
      const read = readSongText(text);
      return {ok: read.ok, patterns: read.patterns?.length};
    }, SONG);
    assert.deepEqual(result, {ok: true, patterns: 2});
  });

  test('a double-click on an order entry plays from it', async () => {
    await page.dblclick('#order-list [data-entry="1"]');
    await page.waitForFunction(() => window.vornel.position().playing && window.vornel.position().order === 1,
      null, {timeout: 20000, polling: 20});
    await page.evaluate(() => window.vornel.pause());
  });

  test('undo after clicking a cell leaves one cursor, and so does the next click', async () => {
    await page.click('#order-list [data-entry="0"]');
    await clickCell(page, 1, 0);
    await page.keyboard.press('KeyZ');
    await compiled(page);
    await clickCell(page, 6, 2);
    await page.keyboard.press('Control+KeyZ');
    await compiled(page);
    const cursors = () => page.locator('#grid-rows .cursor').count();
    assert.equal(await cursors(), 1);
    await clickCell(page, 9, 4);
    assert.equal(await cursors(), 1);
    assert.equal(await page.locator('#grid-rows [tabindex="0"]').count(), 1);
  });

  test('a library instrument named in the text reads, plays and renders as its tree', async () => {
    const text = SONG.replace(/^instrument 2 = [^]*?\n}\n/m, 'instrument 2 = library "bass-sub"\n');
    assert.notEqual(text, SONG);
    await page.evaluate((text) => window.vornel.edit(text), text);
    await compiled(page);
    assert.equal(await page.isHidden('#error'), true);
    assert.equal(await page.textContent('#instrument-list'), '01 bass02 bass-sub');
    assert.equal(await pageRenderHash(page, text), nativeHash(text));
  });

  test('a song that wraps around says how many samples, as the terminal does, with its level', async () => {
    await page.evaluate((text) => window.vornel.edit(text), LOUD);
    const wrapped = nativeWrapped(LOUD);
    assert.ok(wrapped > 0);
    await page.waitForFunction((n) => document.getElementById('level-text').textContent.includes(`${n} samples wrapped`),
      wrapped, {timeout: 30000});
    assert.match(await page.textContent('#level-text'), /^peak -?\d+\.\d dBFS, /);
    const quiet = LOUD.replace('volume 160', 'volume 20');
    assert.equal(nativeWrapped(quiet), 0);
    await page.evaluate((text) => window.vornel.edit(text), quiet);
    await page.waitForFunction(() => !document.getElementById('level-text').textContent.includes('wrapped'), null,
      {timeout: 30000});
    assert.ok(await page.locator('#level-meter').evaluate((meter) => meter.value > 0 && meter.value < 1));
  });

  test('a field says what it did not take, beside it, and the song keeps its value', async () => {
    await loadPaused(page, LOUD);
    for (const [field, typed, kept] of [['#pattern-rows', '0', '8'], ['#tempo', '99999', '120'], ['#step', '99', '1']]) {
      const text = await pageText(page);
      await page.fill(field, typed);
      await page.dispatchEvent(field, 'change');
      await page.waitForSelector('#field-note:not([hidden])');
      assert.match(await page.textContent('#field-note'), new RegExp(`${typed} was not taken, it stays ${kept}\\.$`),
        field);
      assert.equal(await page.inputValue(field), kept);
      assert.equal(await page.getAttribute(field, 'aria-invalid'), 'true');
      assert.equal(await pageText(page), text);
      // Near the field: just under it.
      const [input, note] = await Promise.all([field, '#field-note'].map((s) => page.locator(s).boundingBox()));
      assert.ok(note.y >= input.y + input.height && note.y < input.y + input.height + 20, field);
      await page.fill(field, kept);
      assert.equal(await page.isHidden('#field-note'), true);
    }
  });

  test('a file that is no song is named before anything is asked, where it is seen', async () => {
    await page.evaluate((text) => window.vornel.edit(text), `${SONG}# unsaved\n`);
    // A window narrow and low enough that the panels stand under the grid
    // and the page scrolls the message line out of view.
    await page.setViewportSize({width: 1000, height: 600});
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    assert.ok(await page.evaluate(() => document.getElementById('message').getBoundingClientRect().bottom <= 0),
      'the message line is scrolled out of view');
    for (const [name, bytes, said] of [
      ['red.png', PNG, 'red.png is a PNG image, not a song text or block.'],
      ['noise.dat', Buffer.from([0x03, 0x50, 0x00, 0xff, 0x12]), /^noise\.dat is not a song text or block \(.+\)\.$/],
    ]) {
      await drop(page, name, bytes);
      await page.waitForSelector('#toast:not([hidden])');
      const toast = await page.textContent('#toast');
      if (typeof said === 'string') assert.equal(toast, said);
      else assert.match(toast, said);
      assert.equal(await page.textContent('#message'), toast);
      assert.equal(await page.isVisible('#confirm'), false);
      const box = await page.locator('#toast').boundingBox();
      assert.ok(box.y > 0 && box.y + box.height <= 600, 'the toast is in the window');
    }
    assert.match(await pageText(page), /# unsaved\n$/);
    // A song still asks first.
    await drop(page, 'song.txt', Buffer.from(SONG));
    await answer(page, 'no');
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.setViewportSize({width: 1280, height: 800});
  });

  test('the pattern loop goes with the song it looped, and a new song\'s hint once it is followed', async () => {
    await loadPaused(page, SONG);
    await page.click('#order-list [data-entry="1"]');
    await page.click('#play-pattern');
    assert.equal(await page.getAttribute('#play-pattern', 'aria-pressed'), 'true');
    await page.click('#shipped');
    await page.waitForFunction(() => document.title === 'the shipped song — vornel');
    assert.equal(await page.getAttribute('#play-pattern', 'aria-pressed'), 'false');
    // The shipped song plays on past its first entry, looped no more.
    await page.evaluate(async () => { await window.vornel.seek(0, 0); await window.vornel.play(); });
    await page.waitForFunction(() => window.vornel.position().order >= 1, null, {timeout: 60000});
    await page.evaluate(() => window.vornel.pause());

    await page.click('#new');
    await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('A new song'));
    await page.selectOption('#instrument-template', 'soft sine');
    await page.click('#instrument-add');
    await compiled(page);
    assert.equal(await page.textContent('#message'), '');
    assert.deepEqual(page.problems, []);
  });
});
