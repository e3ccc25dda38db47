// The page as an editor, in Debian's chromium, headless: notes, numbers and
// effects typed on the grid write exactly the expected song text (the rest
// of the text, comments and layout, as it was) and are heard as the native
// render of that text; rows and blocks are inserted, deleted, copied,
// pasted and transposed; the order list and the instrument panel write
// into the text too; one history undoes and redoes all of it, text and
// sound.
//
// Needs the page built (scripts/web.sh --build) and the native tool
// (VORNEL_TOOL, else build/tools/vornel).

import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {
  cellText, clickCell, compiled, EDITOR_SONG as SONG, heardAgainst, loadPaused, nativeHash, pageRenderHash, pageText,
  playsPast, press,
} from './support.mjs';


let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });


// The text after the page has compiled it.
async function settledText(page) {
  await compiled(page);
  return pageText(page);
}

describe('the grid', {timeout: 300000}, () => {
  let page;
  before(async () => { page = await openPage(session); });
  after(async () => { await page.close(); });

  test('notes from the keyboard piano write the expected text and are heard as its render', async () => {
    await loadPaused(page, SONG);
    await page.click('#instrument-list [data-instrument="2"]');
    await clickCell(page, 2, 1);
    // C-4 (Z, octave 4), E-5 (E, the upper row), a note-off, a note cut.
    await press(page, 'KeyZ', 'KeyE', 'Backquote', 'Digit1');
    const expected = SONG.replace(`00 | C-3 01 ... ...
04 | G-2 01          # a comment on a row
`, `00 | C-3 01 ... ...
02 | ... .. ... ... | C-4 02 ... ...
03 | ... .. ... ... | E-5 02 ... ...
04 | G-2 01 | === .. ... ...          # a comment on a row
05 | ... .. ... ... | ^^^ .. ... ...
`);
    assert.equal(await settledText(page), expected);
    assert.equal(await pageRenderHash(page, expected), nativeHash(expected));

    // What the output plays from the start is the render of that text.
    await page.evaluate(() => window.vornel.capture());
    await page.evaluate(async () => { await window.vornel.seek(0, 0); await window.vornel.play(); });
    await playsPast(page, 0.2);
    const {revision} = await page.evaluate(() => window.vornel.position());
    assert.equal(await heardAgainst(page, revision, expected, 12), 0);
    await page.evaluate(() => window.vornel.pause());
    assert.deepEqual(page.problems, []);
  });

  test('digits, effects, deleting, inserting and deleting rows, blocks and transposing', async () => {
    await loadPaused(page, SONG);
    await page.click('#instrument-list [data-instrument="1"]');
    await clickCell(page, 0, 0);
    const steps = [
      // [what, keys, [row, channel, text] expected after]
      ['instrument digits', ['ArrowRight', 'Digit1', 'Digit2'], [[0, 0, 'C-3 12 ... ...']]],
      ['an effect letter and its two hex digits', ['ArrowUp', 'ArrowRight', 'ArrowRight', 'KeyV', 'Digit4', 'KeyF'],
        [[0, 0, 'C-3 12 V4F ...']]],
      ['the second effect', ['ArrowUp', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'KeyH', 'Digit2', 'Digit4'],
        [[0, 0, 'C-3 12 V4F H24']]],
      ['Delete clears the field under the cursor', ['ArrowUp', 'Delete'], [[0, 0, 'C-3 12 V4F ...']]],
      ['Shift+Delete clears the cell', ['ArrowUp', 'Shift+Delete'], [[0, 0, '... .. ... ...']]],
      ['Insert moves the rows below down', ['Home', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Insert'],
        [[4, 0, '... .. ... ...'], [5, 0, 'G-2 01 ... ...'], [9, 0, 'A#2 01 ... ...']]],
      ['Backspace moves them up again', ['Backspace'], [[4, 0, 'G-2 01 ... ...'], [8, 0, 'A#2 01 ... ...']]],
    ];
    for (const [what, keys, cells] of steps) {
      await press(page, ...keys);
      await compiled(page);
      for (const [row, channel, text] of cells) assert.equal(await cellText(page, row, channel), text, what);
    }
    // Column back to the note: copy rows 4 to 8 of channel 1 to channel 3,
    // then up a semitone and an octave.
    await press(page, 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft');
    await press(page, 'Shift+ArrowDown', 'Shift+ArrowDown', 'Shift+ArrowDown', 'Shift+ArrowDown', 'Control+KeyC');
    await clickCell(page, 4, 2);
    await press(page, 'Control+KeyV');
    await compiled(page);
    assert.equal(await cellText(page, 4, 2), 'G-2 01 ... ...');
    assert.equal(await cellText(page, 8, 2), 'A#2 01 ... ...');
    await press(page, 'Shift+ArrowDown', 'Shift+ArrowDown', 'Shift+ArrowDown', 'Shift+ArrowDown', 'Control+ArrowUp',
                'Control+Shift+ArrowUp');
    await compiled(page);
    assert.equal(await cellText(page, 4, 2), 'G#3 01 ... ...');
    assert.equal(await cellText(page, 8, 2), 'B-3 01 ... ...');
    assert.equal(await cellText(page, 4, 0), 'G-2 01 ... ...', 'the copy left the source alone');

    // Octave up and an edit step of 2.
    await page.click('#octave-up');
    await page.fill('#step', '2');
    await page.dispatchEvent('#step', 'change');
    await clickCell(page, 10, 0);
    await press(page, 'KeyZ', 'KeyX');
    await compiled(page);
    assert.equal(await cellText(page, 10, 0), 'C-5 01 ... ...');
    assert.equal(await cellText(page, 12, 0), 'D-5 01 ... ...');
    const text = await pageText(page);
    for (const comment of ['# the verse', '          # a comment on a row', '# bass', '# A test song']) {
      assert.ok(text.includes(comment), comment);
    }
    assert.equal(await pageRenderHash(page, text), nativeHash(text));

    // A note on a channel that a pattern's tracks= leaves out lists it.
    await page.click('#pattern-list [data-pattern="1"]');
    await clickCell(page, 1, 3);
    await press(page, 'KeyZ');
    const withTrack = await settledText(page);
    assert.match(withTrack, /^pattern 1 rows=8 tracks=0,3\n00 \| C-3 01\n01 \| \.\.\. \.\. \.\.\. \.\.\. \| \.\.\. \.\. \.\.\. \.\.\. \| \.\.\. \.\. \.\.\. \.\.\. \| C-5 01 \.\.\. \.\.\.$/m);
    assert.deepEqual(page.problems, []);
  });

  test('the grid follows the ARIA grid pattern, the cursor the focused cell', async () => {
    await loadPaused(page, SONG);
    await clickCell(page, 3, 2);
    await press(page, 'ArrowDown', 'ArrowRight');
    const focused = await page.evaluate(() => {
      const cell = document.activeElement;
      return {
        role: cell.getAttribute('role'), id: cell.id, tabIndex: cell.tabIndex,
        row: cell.parentElement.getAttribute('role'), grid: cell.closest('[role=grid]')?.id,
        others: document.querySelectorAll('[role=gridcell][tabindex="0"]').length,
      };
    });
    assert.deepEqual(focused, {role: 'gridcell', id: 'cell-4-2', tabIndex: 0, row: 'row', grid: 'grid', others: 1});
    assert.equal(await page.locator('[role=grid] [role=columnheader]').count(), 9);
  });
});

describe('the order list, the patterns and the instrument panel', {timeout: 300000}, () => {
  let page;
  before(async () => { page = await openPage(session); });
  after(async () => { await page.close(); });

  test('write into the text, and what they write is heard', async () => {
    await loadPaused(page, SONG);
    const edits = [
      ['an entry added after the chosen one', async () => {
        await page.click('#order-list [data-entry="1"]');
        await page.click('#entry-add');
      }, (text) => text.replace('order 0 1 0', 'order 0 1 1 0')],
      ['the chosen entry plays the previous pattern', () => page.click('#entry-down'),
        (text) => text.replace('order 0 1 1 0', 'order 0 1 0 0')],
      ['an entry removed', () => page.click('#entry-remove'), (text) => text.replace('order 0 1 0 0', 'order 0 1 0')],
      ['a new pattern', () => page.click('#pattern-add'),
        (text) => text.replace('00 | C-3 01\n', '00 | C-3 01\n\npattern 2 rows=64\n')],
      ['rows of the pattern shown', async () => {
        await page.click('#pattern-list [data-pattern="0"]');
        await page.fill('#pattern-rows', '6');
        await page.dispatchEvent('#pattern-rows', 'change');
      }, (text) => text.replace('pattern 0 rows=16', 'pattern 0 rows=6').replace('08 | A#2 01 ... ...\n', '')],
      ['the tempo', async () => {
        await page.fill('#tempo', '90');
        await page.dispatchEvent('#tempo', 'change');
      }, (text) => text.replace('tempo 125', 'tempo 90')],
      ['a parameter typed into its field', async () => {
        await page.click('#instrument-list [data-instrument="1"]');
        await page.fill('[aria-label="adsr release"]', '5000');
        await page.press('[aria-label="adsr release"]', 'Enter');
      }, (text) => text.replace('release=3000', 'release=5000')],
      ['an optional parameter that was not written', async () => {
        await page.fill('[aria-label="osc sine h3"]', '0.125');
        await page.press('[aria-label="osc sine h3"]', 'Enter');
      }, (text) => text.replace('h2=0.25 { 1: pitch }', 'h2=0.25 h3=0.125 { 1: pitch }')],
      ['an optional parameter left out', async () => {
        await page.fill('[aria-label="osc sine h2"]', '');
        await page.press('[aria-label="osc sine h2"]', 'Enter');
      }, (text) => text.replace('h1=1 h2=0.25 h3=0.125', 'h1=1 h3=0.125')],
      ['a name', async () => {
        await page.fill('#instrument-name', 'deep bass');
        await page.press('#instrument-name', 'Enter');
      }, (text) => text.replace('{  # bass', '{  # deep bass')],
      ['a new instrument from a starting point', async () => {
        await page.selectOption('#instrument-template', 'square bass');
        await page.click('#instrument-add');
      }, (text) => text.replace('\n\npattern 0', `\n\ninstrument 3 = amplify gain=0.3 {  # square bass
  0: adsr attack=40 decay=4000 sustain=0.5 release=2500 {
    0: osc square freq=440 h1=1 { 1: pitch }
  }
}\n\npattern 0`)],
    ];
    let expected = SONG;
    for (const [what, act, edit] of edits) {
      await act();
      expected = edit(expected);
      assert.equal(await settledText(page), expected, what);
    }
    assert.equal(await page.textContent('#instrument-list [aria-selected]'), '03 square bass');
    assert.equal(await pageRenderHash(page, expected), nativeHash(expected));

    // A slider writes as it moves; its moves make one step of the history.
    await page.click('#instrument-list [data-instrument="1"]');
    const slider = page.locator('.parameter:has([aria-label="amplify gain"]) input[type=range]');
    await slider.focus();
    await press(page, 'ArrowRight', 'ArrowRight', 'ArrowRight');
    const moved = await settledText(page);
    assert.match(moved, /instrument 1 = amplify gain=0\.406 \{/);
    await page.evaluate(() => window.vornel.undo());
    assert.equal(await settledText(page), expected);

    // The hear button plays the instrument.
    const before = (await page.evaluate(() => window.vornel.keyToSound())).times.length;
    await page.click('#instrument-hear');
    await page.waitForFunction((n) => window.vornel.keyToSound().times.length > n, before);
    assert.deepEqual(page.problems, []);
  });
});

describe('one history', {timeout: 300000}, () => {
  let page;
  before(async () => { page = await openPage(session); });
  after(async () => { await page.close(); });

  test('undo and redo go through grid, text, panel and order edits, text and sound', async () => {
    await loadPaused(page, SONG);
    const texts = [await pageText(page)];
    const steps = [
      async () => { await clickCell(page, 2, 1); await press(page, 'KeyZ'); },
      async () => { await page.fill('#editor', (await pageText(page)).replace('tempo 125', 'tempo 140')); },
      async () => {
        await page.click('#instrument-list [data-instrument="2"]');
        await page.fill('[aria-label="amplify gain"]', '0.3');
        await page.press('[aria-label="amplify gain"]', 'Enter');
      },
      async () => { await page.click('#order-list [data-entry="0"]'); await page.click('#entry-add'); },
    ];
    for (const step of steps) {
      await step();
      texts.push(await settledText(page));
      assert.notEqual(texts.at(-1), texts.at(-2));
    }
    // Ctrl+Z from the grid, the text box and anywhere else.
    const places = ['#cell-0-0', '#editor', '#play', '#cell-5-5'];
    for (let i = steps.length - 1; i >= 0; i--) {
      await page.focus(places[i]);
      await page.keyboard.press('Control+KeyZ');
      assert.equal(await settledText(page), texts[i], `undo to step ${i}`);
    }
    for (let i = 1; i <= steps.length; i++) {
      await page.keyboard.press(i % 2 ? 'Control+Shift+KeyZ' : 'Control+KeyY');
      assert.equal(await settledText(page), texts[i], `redo to step ${i}`);
    }
    for (let i = steps.length - 1; i >= 0; i--) await page.evaluate(() => window.vornel.undo());
    assert.equal(await settledText(page), SONG);

    // The song heard after the undo is the first one again: the text it
    // left, applied as the editor applies it, is the revision to be heard
    // (the undo's own may take over only some rows into the play).
    const {revision} = await page.evaluate(async () => window.vornel.edit(window.vornel.text()));
    await page.evaluate(() => window.vornel.capture());
    await page.evaluate(async () => { await window.vornel.seek(0, 0); await window.vornel.play(); });
    await playsPast(page, 0.2);
    assert.equal(await heardAgainst(page, revision, SONG, 10), 0);
    await page.evaluate(() => window.vornel.pause());
    assert.deepEqual(page.problems, []);
  });
});
