// The page's layout in Debian's chromium, headless, at the widths people
// use: the page never scrolls sideways and the panels stay within the
// window, also with many instruments of long names; the grid's sticky
// headings and its row numbers stay whole when it scrolls sideways; the
// line numbers fill the text box whatever changes its height.

import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {loadPaused, readText, songFile} from './support.mjs';

const NAMES = ['warm strings with a slow bow', 'electric piano, bright', 'brass section lead',
  'eight-oh-eight kick drum', 'closed hi-hat, short'];

// Five instruments with long names, and a pattern that uses them.
const FIVE = NAMES.map((name, i) => `instrument ${i + 1} = amplify gain=0.2 {  # ${name}
  0: adsr attack=60 decay=6000 sustain=0.25 release=4000 {
    0: osc saw freq=440 h1=1 h2=0.5 { 1: pitch }
  }
}
`).join('') + `
pattern 0 rows=64
00 | C-4 01 ... ... | E-4 02 ... ... | G-4 03 ... ... | C-2 04 ... ... | C-5 05 ... ...

order 0
tempo 120
volume 160
`;

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

// The grid scrolled sideways as far as it goes and down a little: whether
// the sticky headings cover the whole width of the view, and whether a row
// number is at the view's left edge and on top there.
function scrolledGrid(page) {
  return page.evaluate(async () => {
    const view = document.getElementById('pattern-view');
    view.scrollLeft = view.scrollWidth;
    view.scrollTop = 100;
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const box = view.getBoundingClientRect();
    const right = box.left + view.clientWidth;
    const heading = document.getElementById('channels').getBoundingClientRect();
    const headingY = heading.top + heading.height / 2;
    const uncovered = [];
    for (let x = box.left + 1; x < right - 1; x += 7) {
      if (!document.elementFromPoint(x, headingY)?.closest('#channels')) uncovered.push(Math.round(x - box.left));
    }
    const number = [...document.querySelectorAll('.pattern-row .number')]
      .find((element) => element.getBoundingClientRect().top > heading.bottom + 2);
    const place = number.getBoundingClientRect();
    const onTop = document.elementFromPoint(place.right - 2, place.top + place.height / 2);
    return {
      scrolled: view.scrollLeft, uncovered, numberLeft: place.left - box.left,
      numberOnTop: onTop === number, covering: onTop?.id || onTop?.className,
    };
  });
}

describe('the layout', {timeout: 300000}, () => {
  for (const [width, height] of [[700, 800], [1024, 800], [1280, 800], [1920, 1080]]) {
    test(`at ${width} px, five instruments of long names: nothing out of the window; the grid's headings and row numbers stay whole when it scrolls sideways`, async () => {
      const page = await openPage(session, {width, height});
      await loadPaused(page, FIVE);
      await page.waitForFunction(() => document.querySelectorAll('#instrument-list [role=option]').length === 5);
      const fitted = await page.evaluate(() => {
        const right = (selector) => Math.max(...[...document.querySelectorAll(selector)]
          .map((element) => element.getBoundingClientRect().right));
        return {
          pageWidth: document.documentElement.scrollWidth, window: document.documentElement.clientWidth,
          side: right('#side'), text: right('#text-box'), names: right('#instrument-list [role=option]'),
          panel: right('#instruments'),
        };
      });
      assert.ok(fitted.pageWidth <= fitted.window, `the page is ${fitted.pageWidth} px wide in a ${fitted.window} px window`);
      for (const part of ['side', 'text']) {
        assert.ok(fitted[part] <= fitted.window, `the ${part} ends at ${fitted[part]} px, the window at ${fitted.window}`);
      }
      assert.ok(fitted.names <= fitted.panel, `the names end at ${fitted.names} px, their panel at ${fitted.panel}`);

      // A grid wider than its view, as in a narrow window or with a large font.
      if (width > 1000) await page.evaluate(() => { document.getElementById('patterns').style.fontSize = '24px'; });
      const grid = await scrolledGrid(page);
      assert.ok(grid.scrolled > 0, 'the grid did not scroll sideways');
      assert.deepEqual(grid.uncovered, [], 'the headings leave rows showing through');
      assert.ok(Math.abs(grid.numberLeft) < 1, `the row number is ${grid.numberLeft} px from the view's left edge`);
      assert.ok(grid.numberOnTop, `the row number is under ${grid.covering}`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  test('line numbers reach the bottom of the text box, also after an error under it goes away and a resize', async () => {
    const page = await openPage(session, {width: 1920, height: 1080});
    await page.evaluate(() => window.vornel.pause());
    const shipped = readText(songFile('data/song.txt'));
    // How far the numbers fall short of the box's bottom (px; 0 when they
    // reach it or show the text's last line).
    const short = () => page.evaluate(async () => {
      // A change of size is seen by the box's observer after layout, which
      // numbers the lines a frame later: three frames cover both.
      const frame = () => new Promise((done) => requestAnimationFrame(done));
      for (let i = 0; i < 3; i++) await frame();
      const gutter = document.getElementById('line-numbers');
      const lines = document.getElementById('editor').value.split('\n').length;
      if (gutter.textContent.endsWith(`\n${lines}`)) return 0;
      const box = document.getElementById('gutter').getBoundingClientRect();
      return Math.max(0, box.bottom - gutter.getBoundingClientRect().bottom);
    });
    assert.equal(await short(), 0, 'as the page opens');
    // A mistake typed at the top, its error shown under the box, mended.
    await page.focus('#editor');
    await page.keyboard.press('Control+Home');
    await page.keyboard.type('nonsense\n');
    await page.waitForSelector('#error', {state: 'visible'});
    for (let i = 0; i < 'nonsense\n'.length; i++) await page.keyboard.press('Backspace');
    await page.waitForSelector('#error', {state: 'hidden'});
    assert.equal(await page.inputValue('#editor'), shipped);
    assert.equal(await short(), 0, 'after the error went away');
    await page.setViewportSize({width: 1920, height: 1300});
    assert.equal(await short(), 0, 'after the window grew');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
