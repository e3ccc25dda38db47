// The library on the page, in Debian's chromium, headless: an example song
// opens (asking first when there are unsaved changes, undoable) with its
// library instruments written out, compiling to the block the native tool
// makes of the example; a library instrument added to the song is what the
// keyboard piano then plays, sample for sample as the song plays a note of
// it.

import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {
  answer, clickCell, compiled, EDITOR_SONG, loadPaused, nativeBlock, nativeSamples, pageText, readText, songFile,
} from './support.mjs';

process.env.VORNEL_LIBRARY = songFile('library');

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

test('an example song opens, and a library instrument plays on the piano', {timeout: 300000}, async () => {
  const page = await openPage(session);
  await loadPaused(page, EDITOR_SONG);
  await clickCell(page, 1, 1);
  await page.keyboard.press('KeyZ');
  await compiled(page);
  const edited = await pageText(page);

  await page.waitForSelector('#example option[value="chip-chase"]', {state: 'attached'});
  await page.selectOption('#example', 'chip-chase');
  await answer(page, 'yes');
  await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'chip-chase.txt');
  await compiled(page);
  await page.evaluate(() => window.vornel.pause());
  const opened = await pageText(page);
  assert.doesNotMatch(opened.replace(/#.*/g, ''), /library/);
  assert.deepEqual(nativeBlock(opened), nativeBlock(readText(songFile('library/songs/chip-chase.txt'))));
  await page.focus('#play');
  await page.keyboard.press('Control+KeyZ');
  assert.equal(await pageText(page), edited);

  // kick-808 as instrument 3, played at once by the piano.
  await page.selectOption('#instrument-template', 'library:kick-808');
  await page.click('#instrument-add');
  await page.waitForFunction(() => document.querySelector('#current-instrument').textContent.startsWith('03 '));
  await compiled(page);
  const withKick = await pageText(page);
  assert.match(withKick, /instrument 3 = .*# kick-808\n/);
  await page.click('h1');
  await page.evaluate(() => window.vornel.capture());
  await page.keyboard.down('KeyZ');
  await page.waitForTimeout(700);
  await page.keyboard.up('KeyZ');
  await page.waitForTimeout(300);
  await page.evaluate(() => window.vornel.capture(false));
  const heard = await page.evaluate(() => window.vornel.captured.blocks.flatMap((block) => [...block.samples]));
  // The song playing C-4 on it in the first row, which is shorter than
  // what is compared; the two are lined up at their first clear sound.
  const song = nativeSamples(withKick.replace('00 | C-3 01 ... ...', '00 | C-4 03'));
  const onset = heard.findIndex((value) => Math.abs(value * 32768) > 2);
  const start = song.findIndex((value) => Math.abs(value) > 2);
  assert.ok(onset >= 0 && start >= 0, 'nothing sounded');
  let differ = 0;
  for (let i = 0; i < 4000; i++) if (Math.abs(heard[onset + i] * 32768 - song[start + i]) > 1) differ += 1;
  assert.equal(differ, 0);
  await page.close();
});
