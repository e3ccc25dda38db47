// Takes the README's picture of the page, playing the shipped song, in
// headless chromium: node tests/web/screenshot.mjs docs/web-page.png
// (needs the page built: scripts/web.sh --build).

import {openBrowser, openPage} from './browser.mjs';

const out = process.argv[2] || 'docs/web-page.png';
const session = await openBrowser();
try {
  const page = await openPage(session, {width: 1440, height: 860});
  await page.evaluate(() => window.vornel.seek(2, 0));
  await page.waitForFunction(() => window.vornel.position().seconds > 36, null, {timeout: 20000});
  await page.screenshot({path: out});
  console.log(`wrote ${out}`);
} finally {
  await session.close();
}
