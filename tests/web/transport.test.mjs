// The play controls a composer needs, in Debian's chromium, headless: play
// from the cursor's row, stop back to where play started, Alt+click on a row
// moves the playing position there (a plain click only the cursor, also
// while the song plays), the pattern shown played over and over,
// the song looped; space plays and pauses everywhere but in the text box,
// where Ctrl+Enter does.

import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {clickCell, EDITOR_SONG as SONG, loadPaused, pageText, position} from './support.mjs';

// Entries of 16, 8 and 16 rows; a row lasts 0.12 s.
const ROW = 0.12;

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

const at = (page, order, row) => page.waitForFunction(([order, row]) => {
  const now = window.vornel.position();
  return now.order === order && now.row === row;
}, [order, row], {timeout: 20000, polling: 20});

describe('the play controls', {timeout: 300000}, () => {
  let page;
  before(async () => {
    page = await openPage(session);
    await loadPaused(page, SONG);
  });
  after(async () => { await page.close(); });

  test('Alt+click on a row moves the position, play from the row plays from there, stop goes back', async () => {
    await page.click('#cell-12-3', {position: {x: 2, y: 4}, modifiers: ['Alt']});
    await at(page, 0, 12);
    assert.equal((await position(page)).playing, false);
    await clickCell(page, 8, 0);
    await page.click('#play-row');
    await page.waitForFunction(() => window.vornel.position().playing && window.vornel.position().row >= 10);
    await page.click('#stop');
    await at(page, 0, 8);
    assert.equal((await position(page)).playing, false);
  });

  test('a plain click while the song plays puts the cursor there and leaves the playing position alone', async () => {
    await page.evaluate(async () => { await window.vornel.seek(0, 0); await window.vornel.play(); });
    await page.waitForFunction(() => window.vornel.position().playing && window.vornel.position().row >= 2);
    await clickCell(page, 14, 2);
    const cursor = await page.evaluate(() => document.activeElement.id);
    assert.equal(cursor, 'cell-14-2');
    // Rows go on one by one from where they were: no jump to row 14.
    await page.waitForFunction(() => window.vornel.position().row >= 8, null, {timeout: 20000, polling: 20});
    const {order, row} = await position(page);
    assert.deepEqual({order, row: row < 14}, {order: 0, row: true});
    await page.click('#cell-3-2', {position: {x: 2, y: 4}, modifiers: ['Alt']});
    await page.waitForFunction(() => window.vornel.position().order === 0 && window.vornel.position().row < 8, null,
                               {timeout: 20000, polling: 20});
    await page.evaluate(() => window.vornel.pause());
  });

  test('space plays and pauses, but types a space in the text box, where Ctrl+Enter plays', async () => {
    await page.click('h1');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.vornel.position().playing);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !window.vornel.position().playing);
    const text = await pageText(page);
    await page.focus('#editor');
    await page.$eval('#editor', (editor) => editor.setSelectionRange(0, 0));
    await page.keyboard.press('Space');
    assert.equal(await page.inputValue('#editor'), ` ${text}`);
    assert.equal((await position(page)).playing, false);
    await page.keyboard.press('Control+Enter');
    await page.waitForFunction(() => window.vornel.position().playing);
    await page.keyboard.press('Control+Enter');
    await page.waitForFunction(() => !window.vornel.position().playing);
    await page.keyboard.press('Control+KeyZ');
  });

  test('the pattern shown plays over and over, and the song loops', async () => {
    await page.click('#order-list [data-entry="1"]');
    await page.click('#play-pattern');
    assert.equal(await page.getAttribute('#play-pattern', 'aria-pressed'), 'true');
    await at(page, 1, 6);
    // Past the entry's 8 rows it starts again, and does not go on to entry 2.
    const started = await position(page);
    await page.waitForFunction((s) => window.vornel.position().seconds < s, started.seconds, {timeout: 20000});
    assert.equal((await position(page)).order, 1);
    await page.waitForTimeout(1200 * ROW * 8);
    assert.equal((await position(page)).order, 1);
    await page.click('#play-pattern');
    assert.equal(await page.getAttribute('#play-pattern', 'aria-pressed'), 'false');
    await at(page, 2, 2);
    await page.click('#stop');

    await page.check('#loop-song');
    await page.evaluate(async () => { await window.vornel.seek(2, 12); await window.vornel.play(); });
    await at(page, 0, 3);
    assert.equal((await position(page)).playing, true);
    await page.uncheck('#loop-song');
    await page.evaluate(() => window.vornel.pause());
    assert.deepEqual(page.problems, []);
  });
});
