// Debian's chromium, headless, driven by playwright-core (which never
// fetches a browser of its own), and the built page served on loopback.

import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';
import {serve} from '../../web/serve.mjs';

export const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const pageDir = process.env.VORNEL_WEB_DIR || join(sourceDir, 'build-web/web');

// Starts the server and the browser (playwright gives it a new empty
// profile); close() ends both.
export async function openBrowser() {
  const server = await serve(pageDir, 0);
  const browser = await chromium.launch({
    executablePath: process.env.VORNEL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser,
    url,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// A new page with the player open and the shipped song loaded; console
// errors and page errors are collected in page.problems. `init` runs in the
// page before its own scripts.
export async function openPage(session, size = {width: 1280, height: 800}, init = null) {
  return ready(await session.browser.newPage({viewport: size}), session.url, init);
}

// The same, as a new tab of a browser context (tabs of one context share
// their storage, as a person's tabs do).
export async function openTab(context, url, init = null) {
  return ready(await context.newPage(), url, init);
}

async function ready(page, url, init) {
  if (init) await page.addInitScript(init);
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(message.text());
  });
  await page.goto(url);
  await page.waitForFunction(() => window.vornel && window.vornel.ready);
  await page.evaluate(() => window.vornel.ready);
  return page;
}
