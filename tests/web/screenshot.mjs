// Takes the pictures of the page in docs/ in headless chromium (needs the
// page built: scripts/web.sh --build):
//
//   node tests/web/screenshot.mjs [DIR]
//
// DIR/web-page.png: a wide window playing the shipped song, the cursor in
// the grid; DIR/web-editor.png: a new song being written at 1280 px.

import {join} from 'node:path';
import {openBrowser, openPage} from './browser.mjs';
import {press} from './support.mjs';

const dir = process.argv[2] || 'docs';
const session = await openBrowser();

try {
  const page = await openPage(session, {width: 1600, height: 900});
  await page.evaluate(async () => {
    await window.vornel.seek(2, 20);
    await window.vornel.play();
  });
  await page.waitForFunction(() => window.vornel.position().row >= 30, null, {timeout: 30000});
  await page.click('#instrument-list [data-instrument="3"]');
  await page.focus('[role=gridcell][tabindex="0"]');
  await press(page, 'Home', 'PageDown', 'PageDown', 'Tab', 'Tab', 'Tab');
  await page.waitForTimeout(300);
  await page.screenshot({path: join(dir, 'web-page.png')});
  console.log(`wrote ${join(dir, 'web-page.png')}`);
  await page.close();

  const editor = await openPage(session, {width: 1280, height: 1000});
  await editor.click('#new');
  await editor.waitForFunction(() => window.vornel.text().startsWith('# A new song'));
  for (const template of ['plucked saw', 'noise drum']) {
    await editor.selectOption('#instrument-template', template);
    await editor.click('#instrument-add');
  }
  await editor.click('#instrument-list [data-instrument="1"]');
  await editor.fill('#step', '2');
  await editor.dispatchEvent('#step', 'change');
  await editor.click('#cell-0-0', {position: {x: 2, y: 4}});
  await press(editor, 'KeyZ', 'KeyC', 'KeyB', 'KeyC', 'KeyQ', 'KeyB', 'KeyC', 'Backquote');
  await editor.click('#instrument-list [data-instrument="2"]');
  await editor.fill('#step', '4');
  await editor.dispatchEvent('#step', 'change');
  await editor.click('#cell-0-1', {position: {x: 2, y: 4}});
  await press(editor, 'KeyZ', 'KeyZ', 'KeyZ', 'KeyZ');
  await editor.click('#instrument-list [data-instrument="1"]');
  await editor.click('#cell-0-0', {position: {x: 2, y: 4}});
  await press(editor, 'Shift+ArrowDown', 'Shift+ArrowDown', 'Shift+ArrowDown', 'Shift+ArrowDown');
  await editor.waitForFunction(() => document.getElementById('compile-state').textContent === '✓ compiled');
  await editor.screenshot({path: join(dir, 'web-editor.png')});
  console.log(`wrote ${join(dir, 'web-editor.png')}`);
  await editor.close();
} finally {
  await session.close();
}
