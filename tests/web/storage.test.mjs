// The song kept, in Debian's chromium, headless: an edited song comes back
// after a reload, marked unsaved in the title; going back to the shipped
// song, opening or dropping a file ask first when there are unsaved
// changes, and can be undone; Save downloads the text and the block.

import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {answer, clickCell, compiled, nativeBlock, pageText, readText, songFile} from './support.mjs';

const shipped = readText(songFile('data/song.txt'));
const twoVoices = songFile('tests/songs/two_voices.txt');

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

describe('the song kept in the browser', {timeout: 300000}, () => {
  let page;
  before(async () => { page = await openPage(session); });
  after(async () => { await page.close(); });

  test('comes back after a reload, marked unsaved', async () => {
    assert.equal(await page.title(), 'the shipped song — vornel');
    await page.evaluate(() => window.vornel.pause());
    await clickCell(page, 1, 4);
    await page.keyboard.press('KeyZ');
    await compiled(page);
    const edited = await pageText(page);
    assert.notEqual(edited, shipped);
    await page.waitForFunction(() => document.title === '● the shipped song — vornel');
    await page.reload();
    await page.waitForFunction(() => window.vornel && window.vornel.ready);
    await page.evaluate(() => window.vornel.ready);
    assert.equal(await pageText(page), edited);
    assert.equal(await page.inputValue('#editor'), edited);
    await page.waitForFunction(() => document.title === '● the shipped song — vornel');
    assert.match(await page.textContent('#message'), /kept in this browser/);
    assert.equal(await page.isVisible('#unsaved'), true);
  });

  test('going back to the shipped song asks first, and can be undone', async () => {
    const edited = await pageText(page);
    await page.click('#shipped');
    await answer(page, 'no');
    assert.equal(await pageText(page), edited);
    await page.click('#shipped');
    await answer(page, 'yes');
    await page.waitForFunction((text) => window.vornel.text() === text, shipped);
    await page.waitForFunction(() => document.title === 'the shipped song — vornel');
    await page.focus('#play');
    await page.keyboard.press('Control+KeyZ');
    assert.equal(await pageText(page), edited);
  });

  test('opening or dropping a file asks first, and can be undone', async () => {
    const edited = await pageText(page);
    await page.setInputFiles('#file', twoVoices);
    await answer(page, 'no');
    assert.equal(await pageText(page), edited);
    await page.evaluate((text) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([text], 'dropped.txt'));
      document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }, readText(twoVoices));
    await answer(page, 'yes');
    await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'dropped.txt');
    assert.equal(await pageText(page), readText(twoVoices));
    assert.equal(await page.title(), 'dropped.txt — vornel');
    await page.evaluate(() => window.vornel.undo());
    assert.equal(await pageText(page), edited);
    assert.equal(await page.textContent('#song-name'), 'the shipped song');
  });

  test('Save downloads the song as text and as a block, and the song is saved', async () => {
    const text = await pageText(page);
    const downloads = [];
    page.on('download', (download) => downloads.push(download));
    await page.click('#save');
    await page.waitForFunction(() => document.title === 'song.txt — vornel');
    while (downloads.length < 2) await new Promise((done) => setTimeout(done, 50));
    const files = Object.fromEntries(await Promise.all(downloads.map(async (download) =>
      [download.suggestedFilename(), readFileSync(await download.path())])));
    assert.deepEqual(Object.keys(files).sort(), ['song.bin', 'song.txt']);
    assert.equal(files['song.txt'].toString('utf8'), text);
    assert.deepEqual(files['song.bin'], nativeBlock(text));
    await page.reload();
    await page.evaluate(() => window.vornel.ready);
    assert.equal(await page.title(), 'song.txt — vornel');
    assert.equal(await page.isHidden('#unsaved'), true);
  });
});
