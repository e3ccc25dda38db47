// The page by keyboard and for screen readers, in Debian's chromium,
// headless: Tab alone reaches every control (Open… too, every channel's
// mute and solo, the instrument list, the sliders) and passes through the
// grid; the instrument is chosen from the grid and in its list by keys;
// selected cells, the chosen order entry and instrument, the mute and solo
// buttons, the sliders and empty cells tell assistive technology what
// they are.

import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {clickCell, EDITOR_SONG, loadPaused, press} from './support.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

describe('the keyboard and screen readers', {timeout: 300000}, () => {
  let page;
  before(async () => {
    page = await openPage(session, {width: 1920, height: 1080});
    await loadPaused(page, EDITOR_SONG);
  });
  after(async () => { await page.close(); });

  test('Tab alone reaches every control, through the grid and out of it', async () => {
    // Every control in sight gets a name to be known by.
    const controls = await page.evaluate(() => {
      const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
      const all = [...document.querySelectorAll('button, input, select, textarea, [role=listbox], [role=gridcell][tabindex="0"]')]
        .filter((element) => !element.disabled && !element.closest('dialog') && shown(element.closest('label') || element));
      all.forEach((element, i) => { element.dataset.walk = `${i}:${element.id || element.getAttribute('aria-label') || element.title || element.textContent}`; });
      return all.map((element) => element.dataset.walk);
    });
    await page.focus('body');
    const reached = new Set();
    const cells = [];
    for (let i = 0; i < controls.length * 2 + 40; i++) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => ({walk: document.activeElement?.dataset.walk ?? null,
                                                   cell: document.activeElement?.id.startsWith('cell-') ? document.activeElement.id : null}));
      if (focused.walk) reached.add(focused.walk);
      if (focused.cell) cells.push(focused.cell);
    }
    const missed = controls.filter((control) => !reached.has(control) && !control.includes('cell-'));
    assert.deepEqual(missed, [], 'controls Tab never reached');
    // The grid is passed by channels, one Tab each, and then left.
    assert.deepEqual(cells.slice(0, 8), [0, 1, 2, 3, 4, 5, 6, 7].map((channel) => `cell-0-${channel}`));
    for (const id of ['mute', 'solo']) {
      assert.equal([...reached].filter((walk) => walk.includes(`${id === 'mute' ? 'Mute' : 'Solo'} channel`)).length, 8, id);
    }
  });

  test('Open… opens the file picker from the keyboard', async () => {
    // Space on the focused input activates it as a click does, which opens
    // the browser's file picker (headless chromium reports the picker
    // itself only now and then, so the activation is what is looked at).
    await page.focus('#file');
    const activated = page.evaluate(() => new Promise((done) => {
      const input = document.getElementById('file');
      input.addEventListener('click', () => done(input.type), {once: true});
    }));
    await page.keyboard.press('Space');
    assert.equal(await activated, 'file');
  });

  test('the instrument is chosen from the grid with [ and ], and in its list with the arrows', async () => {
    const current = () => page.textContent('#current-instrument');
    await page.click('#instrument-list [data-instrument="1"]');
    await clickCell(page, 0, 0);
    await press(page, 'BracketRight');
    assert.match(await current(), /^02 /);
    await press(page, 'BracketRight');
    assert.match(await current(), /^02 /, 'past the last instrument');
    await press(page, 'BracketLeft');
    assert.match(await current(), /^01 /);
    await press(page, 'KeyZ');
    assert.match(await page.$eval('#cell-0-0', (cell) => cell.firstChild.data), /^C-4 01/, 'the key wrote nothing');

    await page.focus('#instrument-list');
    await press(page, 'ArrowDown');
    assert.match(await current(), /^02 /);
    const list = await page.$eval('#instrument-list', (list) => ({
      active: list.getAttribute('aria-activedescendant'),
      selected: list.querySelector('[aria-selected=true]')?.id,
    }));
    assert.equal(list.active, list.selected);
    assert.equal(list.active, 'instrument-2');
    await press(page, 'Home');
    assert.match(await current(), /^01 /);
  });

  test('cells, the order list, the mute and solo buttons and the sliders say what they are', async () => {
    await clickCell(page, 2, 1);
    const selected = () => page.$$eval('[role=gridcell][aria-selected=true]', (cells) => cells.map((cell) => cell.id));
    assert.deepEqual(await selected(), ['cell-2-1']);
    assert.equal(await page.$$eval('[role=gridcell]:not([aria-selected])', (cells) => cells.length), 0);
    // Down a row, and right over the cell's nine columns into the next.
    await press(page, 'Shift+ArrowDown', ...Array(9).fill('Shift+ArrowRight'));
    assert.deepEqual((await selected()).sort(), ['cell-2-1', 'cell-2-2', 'cell-3-1', 'cell-3-2']);
    // Empty cells are "empty", others their fields that are set.
    assert.equal(await page.getByRole('gridcell', {name: 'empty', exact: true}).count(), 16 * 8 - 3);
    assert.equal(await page.getByRole('gridcell', {name: 'G-2 01', exact: true}).count(), 1);

    await page.click('#order-list [data-entry="1"]');
    const active = await page.$eval('#order-list', (list) => list.getAttribute('aria-activedescendant'));
    assert.equal(await page.$eval(`#${active}`, (entry) => entry.getAttribute('aria-selected')), 'true');
    assert.equal(active, 'order-entry-1');

    await page.getByRole('button', {name: 'Mute channel 3'}).click();
    await page.waitForFunction(() => document.querySelector('#channels [aria-label="Mute channel 3"]')
      .getAttribute('aria-pressed') === 'true');
    assert.equal(await page.getByRole('button', {name: 'Solo channel 3'}).getAttribute('aria-pressed'), 'false');
    await page.getByRole('button', {name: 'Mute channel 3'}).click();

    const sliders = await page.$$eval('input[type=range]', (inputs) => inputs.length);
    assert.ok(sliders > 0);
    assert.equal(await page.getByRole('slider').count(), sliders, 'sliders hidden from screen readers');
    assert.equal(await page.getByRole('slider', {name: 'adsr attack', exact: true}).count(), 1);
    assert.deepEqual(page.problems, []);
  });
});
