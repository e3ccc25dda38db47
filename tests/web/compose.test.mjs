// A musician writes a short song from an empty page using only the grid,
// the keyboard piano and the instrument panel (library instruments too),
// hears it, undoes a mistake, reloads the page without losing it, and saves
// it as text and block; in Debian's chromium, headless. The console stays
// free of errors throughout.

import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {after, before, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {
  cellText, clickCell, compiled, heardAgainst, nativeBlock, pageText, playsPast, position, press,
} from './support.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

const soundings = (page) => page.evaluate(() => window.vornel.keyToSound().times.length);

async function setStep(page, step) {
  await page.fill('#step', String(step));
  await page.dispatchEvent('#step', 'change');
}

test('a short song from an empty page: written, heard, a mistake undone, reloaded, saved', {timeout: 300000}, async () => {
  const page = await openPage(session);

  // An empty page.
  await page.click('#new');
  await page.waitForFunction(() => window.vornel.text().startsWith('# A new song'));
  assert.equal(await page.locator('#instrument-list [role=option]').count(), 0);

  // Two instruments from the panel, one of them changed and heard.
  await page.selectOption('#instrument-template', 'plucked saw');
  await page.click('#instrument-add');
  await page.fill('[aria-label="adsr release"]', '6000');
  await page.press('[aria-label="adsr release"]', 'Enter');
  await compiled(page);
  let heard = await soundings(page);
  await page.click('#instrument-hear');
  await page.waitForFunction((n) => window.vornel.keyToSound().times.length > n, heard);
  await page.selectOption('#instrument-template', 'noise drum');
  await page.click('#instrument-add');
  await compiled(page);
  assert.equal(await page.textContent('#instrument-list'), '01 plucked saw02 noise drum');
  assert.deepEqual(page.problems, []);

  // The piano tried out on the first instrument, with the song stopped.
  await page.click('#instrument-list [data-instrument="1"]');
  await page.click('h1');
  heard = await soundings(page);
  await page.keyboard.down('KeyQ');
  await page.keyboard.down('KeyE');
  await page.waitForFunction((n) => window.vornel.keyToSound().times.length === n + 2, heard);
  await page.keyboard.up('KeyQ');
  await page.keyboard.up('KeyE');

  // A melody every four rows on channel 1; a wrong note undone.
  await clickCell(page, 0, 0);
  await setStep(page, 4);
  await clickCell(page, 0, 0);
  await press(page, 'KeyZ', 'KeyC', 'KeyB', 'KeyC', 'KeyM');
  await compiled(page);
  assert.equal(await cellText(page, 16, 0), 'B-4 01 ... ...');
  await page.keyboard.press('Control+KeyZ');
  await compiled(page);
  assert.equal(await cellText(page, 16, 0), '... .. ... ...');
  await press(page, 'KeyX', 'Backquote');
  // Drums every eight rows on channel 2.
  await page.click('#instrument-list [data-instrument="2"]');
  await setStep(page, 8);
  await clickCell(page, 0, 1);
  await press(page, 'KeyZ', 'KeyZ', 'KeyZ', 'KeyZ');
  let song = await (async () => { await compiled(page); return pageText(page); })();
  for (const [row, channel, text] of [[0, 0, 'C-4 01 ... ...'], [4, 0, 'E-4 01 ... ...'], [12, 0, 'E-4 01 ... ...'],
    [16, 0, 'D-4 01 ... ...'], [20, 0, '=== .. ... ...'], [24, 1, 'C-4 02 ... ...']]) {
    assert.equal(await cellText(page, row, channel), text, `row ${row}, channel ${channel + 1}`);
  }

  // Heard from the start: the render of the text written.
  await page.evaluate(() => window.vornel.capture());
  await clickCell(page, 0, 0);
  await page.click('#play');
  await playsPast(page, 0.5);
  const {revision} = await position(page);
  assert.equal(await heardAgainst(page, revision, song, 28), 0);

  // While it plays on, the pattern cut to 32 rows, and three library
  // instruments added in a row, each heard on the piano.
  await page.fill('#pattern-rows', '32');
  await page.dispatchEvent('#pattern-rows', 'change');
  await compiled(page);
  for (const name of ['bass-sub', 'snare', 'pad-warm']) {
    await page.selectOption('#instrument-template', `library:${name}`);
    await page.click('#instrument-add');
    await compiled(page);
    heard = await soundings(page);
    await page.click('h1');
    await page.keyboard.down('KeyQ');
    await page.waitForFunction((n) => window.vornel.keyToSound().times.length > n, heard);
    await page.keyboard.up('KeyQ');
  }
  assert.equal(await page.textContent('#instrument-list'),
    '01 plucked saw02 noise drum03 bass-sub04 snare05 pad-warm');
  await page.evaluate(() => window.vornel.pause());
  song = await pageText(page);
  assert.match(song, /^pattern 0 rows=32$/m);
  assert.deepEqual(page.problems, []);

  // A reload keeps it.
  await page.reload();
  await page.evaluate(() => window.vornel.ready);
  assert.equal(await pageText(page), song);
  assert.equal(await page.title(), '● untitled — vornel');

  // Saved as text and block.
  const downloads = [];
  page.on('download', (download) => downloads.push(download));
  await page.click('#save');
  while (downloads.length < 2) await new Promise((done) => setTimeout(done, 50));
  const files = Object.fromEntries(await Promise.all(downloads.map(async (download) =>
    [download.suggestedFilename(), readFileSync(await download.path())])));
  assert.equal(files['untitled.txt'].toString('utf8'), song);
  assert.deepEqual(files['untitled.bin'], nativeBlock(song));
  assert.equal(await page.title(), 'untitled.txt — vornel');
  assert.deepEqual(page.problems, []);
  await page.close();
});
