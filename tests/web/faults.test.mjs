// Faults found by trying the page as a musician would, each kept fixed:
// the grid fits and its headings stay over their columns down to 1024 px;
// a second file's name, error and export are its own; shortening the order
// list while playing plays on and shows the song heard; an edit as the song
// ends is not stuck, and the next play plays the edited song from its
// start; Ctrl+Z after a mute undoes the last change of the song; a channel
// both muted and soloed shows that it plays; channels are 1 to 8 in
// window.vornel; a newcomer sees the page load, a hint and line numbers.

import assert from 'node:assert/strict';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {
  compiled, heardAgainst, loadPaused, pageText, playsPast, position, readText, songFile,
} from './support.mjs';

const work = mkdtempSync(join(tmpdir(), 'vornel-web-faults-'));
const twoVoices = readText(songFile('tests/songs/two_voices.txt'));

let session;
before(async () => { session = await openBrowser(); });
after(async () => {
  await session.close();
  rmSync(work, {recursive: true, force: true});
});


describe('the layout', {timeout: 300000}, () => {
  for (const width of [1024, 1100, 1280, 1366]) {
    test(`at ${width} px the grid's eight channels fit, their headings over their columns`, async () => {
      const page = await openPage(session, {width, height: 760});
      const measure = () => page.evaluate(() => {
        const headings = [...document.querySelectorAll('#channels .channel')].map((box) => box.getBoundingClientRect());
        const cells = [...document.querySelectorAll('.pattern-row:first-child [role=gridcell]')]
          .map((cell) => cell.getBoundingClientRect());
        const view = document.getElementById('pattern-view').getBoundingClientRect();
        return {
          offsets: headings.map((heading, i) => Math.abs(heading.left - cells[i].left)),
          lastRight: Math.max(headings.at(-1).right, cells.at(-1).right),
          viewRight: view.right,
          pageWidth: document.documentElement.scrollWidth,
        };
      });
      const fitted = await measure();
      assert.ok(fitted.offsets.every((offset) => offset < 1), `headings off by ${fitted.offsets}`);
      assert.ok(fitted.lastRight <= fitted.viewRight + 1, `channel 8 ends at ${fitted.lastRight}, the view at ${fitted.viewRight}`);
      assert.ok(fitted.pageWidth <= width, `the page is ${fitted.pageWidth} px wide`);
      // Scrolled sideways (a narrow window, a large font), they move together.
      await page.evaluate(() => {
        document.documentElement.style.fontSize = '20px';
        document.getElementById('patterns').style.fontSize = '16px';
        document.getElementById('pattern-view').scrollLeft = 200;
      });
      const scrolled = await measure();
      assert.ok(scrolled.offsets.every((offset) => offset < 1), `headings off by ${scrolled.offsets} when scrolled`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});

describe('files, the order list, the end of the song, undo', {timeout: 300000}, () => {
  let page;
  before(async () => { page = await openPage(session); });
  after(async () => { await page.close(); });

  test('a second file has its own name, its own error and its own export', async () => {
    const first = join(work, 'first.txt');
    const second = join(work, 'second.txt');
    writeFileSync(first, twoVoices);
    writeFileSync(second, twoVoices.replace('G-2 01', 'G-2 0x'));
    await page.setInputFiles('#file', first);
    await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'first.txt');
    await page.setInputFiles('#file', second);
    await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'second.txt');
    await page.waitForSelector('#error:not([hidden])');
    assert.match(await page.textContent('#message'), /^second\.txt: line \d+, column \d+: /);
    await page.fill('#editor', twoVoices);
    await compiled(page);
    assert.equal(await page.isHidden('#error'), true);
    assert.equal(await page.textContent('#message'), '');
    assert.equal(await page.textContent('#song-name'), 'second.txt');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export')]);
    assert.equal(download.suggestedFilename(), 'second.wav');
  });

  test('shortening the order list while playing plays on, and shows the song heard', async () => {
    const text = readText(songFile('data/song.txt'));
    await page.evaluate(async (text) => {
      await window.vornel.load(text);
      await window.vornel.seek(4, 0);
      await window.vornel.play();
    }, text);
    await page.waitForFunction(() => window.vornel.position().order === 4 && window.vornel.position().playing);
    await page.fill('#editor', text.replace(/^order .*$/m, 'order 0 1 5'));
    await compiled(page);
    await page.waitForFunction(() => document.getElementById('order').textContent.endsWith('/02'));
    const then = await position(page);
    assert.equal(then.playing, true);
    await page.waitForFunction((s) => window.vornel.position().seconds > s + 0.5, then.seconds, {timeout: 10000});
    assert.ok((await position(page)).order <= 2);
    assert.notEqual(await page.textContent('#total'), '2:04.7');
    // The grid shows the entry that plays (pattern 5 of entry 2).
    assert.equal(await page.getAttribute('#grid', 'aria-label'), 'Pattern 05');
    await page.evaluate(() => window.vornel.pause());
  });

  test('an edit as the song ends is not stuck, and play then plays the edited song from its start', async () => {
    const text = readText(songFile('data/song.txt'));
    const line = '08 | G-3 01 ... ... | B-3 04 ... ... | C-5 02 J47 ... | E-5 03 ... ...';
    assert.equal(text.split(line).length, 2);
    const edited = text.replace(line, line.replace('08 | G-3 01', '08 | A-3 01'));
    await page.evaluate(async (text) => {
      await window.vornel.load(text);
      await window.vornel.seek(12, 56);
      await window.vornel.play();
    }, text);
    // The last rows have been rendered and still sound: the edit (in the
    // last entry's pattern) comes as the song ends.
    await playsPast(page, 124.45, 20000);
    const took = await page.evaluate(async (edited) => {
      const started = performance.now();
      await window.vornel.edit(edited);
      return performance.now() - started;
    }, edited);
    assert.ok(took < 3000, `the edit took ${took} ms`);
    assert.equal(await page.textContent('#compile-state'), '✓ compiled');
    await page.waitForFunction(() => !window.vornel.position().playing, null, {timeout: 10000});
    assert.equal(await page.getAttribute('#grid', 'aria-label'), 'Pattern 04');
    assert.equal(await page.$eval('#cell-8-0', (cell) => cell.firstChild.data), 'A-3 01 ... ...');
    await page.evaluate(() => window.vornel.capture());
    await page.click('#play');
    await playsPast(page, 1.0);
    const {revision} = await position(page);
    assert.equal(await heardAgainst(page, revision, edited, 20), 0);
    await page.evaluate(() => window.vornel.pause());
  });

  test('Ctrl+Z after a mute undoes the last change of the song, and the mute stays', async () => {
    await loadPaused(page, twoVoices);
    await page.fill('#editor', twoVoices.replace('tempo 125', 'tempo 130'));
    await compiled(page);
    await page.click('.channel:nth-child(3) [data-role=mute]');
    await page.waitForFunction(() => document.querySelector('.channel:nth-child(3)').classList.contains('silent'));
    await page.keyboard.press('Control+KeyZ');
    await compiled(page);
    assert.equal(await pageText(page), twoVoices);
    assert.equal(await page.inputValue('#editor'), twoVoices);
    assert.equal(await page.getAttribute('.channel:nth-child(3) [data-role=mute]', 'class'), 'on');
    await page.click('.channel:nth-child(3) [data-role=mute]');
  });

  test('a channel muted and soloed shows that its solo wins', async () => {
    await page.click('.channel:nth-child(4) [data-role=mute]');
    await page.click('.channel:nth-child(4) [data-role=solo]');
    await page.waitForFunction(() => document.querySelector('.channel:nth-child(4) [data-role=solo]').classList.contains('on'));
    const mute = await page.$eval('.channel:nth-child(4) [data-role=mute]', (button) => ({
      classes: button.className, title: button.title,
    }));
    assert.equal(mute.classes, 'on overruled');
    assert.match(mute.title, /solo wins/);
    assert.equal(await page.getAttribute('.channel:nth-child(4)', 'class'), 'channel');
    await page.click('.channel:nth-child(4) [data-role=solo]');
    await page.click('.channel:nth-child(4) [data-role=mute]');
  });

  test('window.vornel counts channels 1 to 8, as the page does', async () => {
    const silent = () => page.$$eval('.channel', (boxes) => boxes.map((box) => box.classList.contains('silent')));
    await page.evaluate(() => window.vornel.mute(1));
    await page.waitForFunction(() => document.querySelector('.channel:nth-child(2)').classList.contains('silent'));
    await page.evaluate(() => window.vornel.solo(8));
    await page.waitForFunction(() => !document.querySelector('.channel:nth-child(9)').classList.contains('silent')
      && document.querySelector('.channel:nth-child(8)').classList.contains('silent'));
    assert.deepEqual(await silent(), [true, true, true, true, true, true, true, false]);
    await page.evaluate(async () => { await window.vornel.solo(8, false); await window.vornel.mute(1, false); });
    for (const channel of [0, 9, 1.5]) {
      const error = await page.evaluate((c) => { try { window.vornel.mute(c); return ''; } catch (e) { return e.name; } }, channel);
      assert.equal(error, 'RangeError', `channel ${channel}`);
    }
  });
});

describe('a newcomer', {timeout: 120000}, () => {
  test('sees the page load, a hint with the song text guide, and line numbers', async () => {
    const page = await session.browser.newPage({viewport: {width: 1280, height: 800}});
    await page.goto(session.url, {waitUntil: 'domcontentloaded'});
    assert.equal(await page.isVisible('#loading'), true);
    await page.waitForFunction(() => window.vornel && window.vornel.firstSound() !== null, null, {timeout: 20000});
    assert.equal(await page.isHidden('#loading'), true);
    assert.match(await page.textContent('#hint'), /Z.S.X.D.C/);
    const guide = await page.getAttribute('#hint a', 'href');
    const response = await page.request.get(new URL(guide, session.url).href);
    assert.equal(response.status(), 200);
    assert.match(await response.text(), /^# The song text/);
    // The numbers of the lines in sight, also when scrolled to the end.
    const numbers = async () => (await page.textContent('#line-numbers')).split('\n').map(Number);
    const first = await numbers();
    assert.deepEqual(first.slice(0, 3), [1, 2, 3]);
    assert.ok(first.length > 10, `${first.length} line numbers`);
    const lines = (await pageText(page)).split('\n').length;
    await page.$eval('#editor', (editor) => { editor.scrollTop = editor.scrollHeight; });
    await page.waitForFunction((lines) => document.getElementById('line-numbers').textContent.endsWith(`\n${lines}`),
                               lines);
    const last = await numbers();
    assert.deepEqual(last, Array.from({length: last.length}, (_, i) => lines - last.length + 1 + i));
    await page.close();
  });
});
