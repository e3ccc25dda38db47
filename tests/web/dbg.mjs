import {openBrowser, openPage} from './browser.mjs';
const session = await openBrowser();
const page = await openPage(session);
page.on('console', (m) => console.log('page:', m.text()));
page.on('worker', (w) => w.on('console', (m) => console.log('worker:', m.text())));
await page.evaluate(() => {
  window.heardLog = [];
  const port = audio.node.port;
  const original = port.onmessage;
  port.onmessage = (event) => {
    if (event.data.type === 'position' || event.data.type === 'sounding') window.heardLog.push({...event.data, time: performance.now()});
    original(event);
  };
});
await page.evaluate(() => window.vornel.seek(12, 0));
await page.waitForFunction(() => window.heardLog.length && window.heardLog.at(-1).order === 12 && window.heardLog.at(-1).row >= 24, null, {timeout: 60000});
const r = await page.evaluate(async () => {
  const text = document.getElementById('editor').value.replace(/^volume 80$/m, 'volume 81');
  const from = window.heardLog.length;
  const t0 = performance.now();
  const editor = document.getElementById('editor');
  editor.value = text;
  editor.dispatchEvent(new Event('input'));
  await new Promise((r) => setTimeout(r, 4000));
  return window.heardLog.slice(from - 2).map((e) => `${(e.time - t0).toFixed(0)} ${e.type} ${e.song} ${e.order}:${e.row} ${e.sample} gaps ${e.gaps}`);
});
console.log(r.join('\n'));
await session.close();
