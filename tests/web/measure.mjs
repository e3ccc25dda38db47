// Measures the page in headless chromium: the time from opening it to its
// first sound, and the speed of window.vornel.render on the shipped song
// (times real time). Needs the page built (scripts/web.sh --build):
//
//   node tests/web/measure.mjs [RUNS]
//
// The first sound is when the sound output starts to play the song
// (AudioWorklet), in ms from the start of navigation, plus the audio
// context's output latency as the browser reports it.

import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {openBrowser, openPage, sourceDir} from './browser.mjs';

const runs = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const session = await openBrowser();
try {
  const firstSounds = [];
  for (let run = 0; run < runs; run++) {
    const page = await openPage(session);
    await page.waitForFunction(() => window.vornel.firstSound() !== null, null, {timeout: 10000});
    firstSounds.push(await page.evaluate(() => window.vornel.firstSound()));
    await page.close();
  }
  console.log(`first sound: median ${median(firstSounds).toFixed(0)} ms after opening the page ` +
              `(runs: ${firstSounds.map((ms) => ms.toFixed(0)).join(', ')})`);

  const page = await openPage(session);
  await page.evaluate(() => window.vornel.pause());
  const song = [...readFileSync(join(sourceDir, 'data/song.bin'))];
  const speeds = [];
  for (let run = 0; run < Math.max(1, Math.min(runs, 3)); run++) {
    const result = await page.evaluate(async (bytes) => {
      const samples = await window.vornel.render(new Uint8Array(bytes));
      return {seconds: samples.length / 44100, ...window.vornel.lastRender};
    }, song);
    speeds.push(result.seconds / (result.milliseconds / 1000));
  }
  console.log(`render of the shipped song: median ${median(speeds).toFixed(1)}x real time ` +
              `(runs: ${speeds.map((x) => x.toFixed(1)).join(', ')})`);
} finally {
  await session.close();
}
