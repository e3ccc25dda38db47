// What the browser tests share besides the browser: the native tool (its
// render and compile of a song text, to hold the page to), and helpers
// that wait for the page.

import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {sourceDir} from './browser.mjs';

export const tool = process.env.VORNEL_TOOL || join(sourceDir, 'build/tools/vornel');
export const songFile = (...parts) => join(sourceDir, ...parts);

// `vornel render --raw` of a song text: its samples.
export function nativeSamples(text) {
  const bytes = execFileSync(tool, ['render', '--quiet', '--raw', '-', '-'], {input: text, stdio: ['pipe', 'pipe', 'ignore'],
                                                                             maxBuffer: 1 << 30});
  return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
}

// `vornel compile` of a song text: its block.
export function nativeBlock(text) {
  return execFileSync(tool, ['compile', '-', '-'], {input: text, stdio: ['pipe', 'pipe', 'ignore']});
}

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

export const readText = (path) => readFileSync(path, 'utf8');

// A small song for the editor's tests, with comments and layout of its own
// that edits must leave as they are: entries of 16, 8 and 16 rows of
// 0.12 s.
export const EDITOR_SONG = `# A test song: the comments stay where they are.
instrument 1 = amplify gain=0.4 {  # bass
  0: adsr attack=100 decay=2000 sustain=0.6 release=3000 {
    0: osc sine freq=440 h1=1 h2=0.25 { 1: pitch }
  }
}
instrument 2 = amplify gain=0.2 {  # lead
  0: adsr attack=441 decay=4410 sustain=0.8 release=8820 {
    0: osc square freq=440 h1=1 h3=0.33 { 1: pitch }
  }
}

pattern 0 rows=16  # the verse
00 | C-3 01 ... ...
04 | G-2 01          # a comment on a row
08 | A#2 01 ... ...

pattern 1 rows=8 tracks=0
00 | C-3 01

order 0 1 0
tempo 125
volume 200
`;

// The page's render of a song (window.vornel.render), as the SHA-256 of its
// samples: a text, or a block's bytes.
export function pageRenderHash(page, song) {
  const source = typeof song === 'string' ? song : [...song];
  return page.evaluate(async (source) => {
    const samples = await window.vornel.render(typeof source === 'string' ? source : new Uint8Array(source));
    const digest = await crypto.subtle.digest('SHA-256', samples.buffer);
    return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  }, source);
}

export const nativeHash = (text) => sha256(Buffer.from(nativeSamples(text).buffer));

export const position = (page) => page.evaluate(() => window.vornel.position());
export const pageText = (page) => page.evaluate(() => window.vornel.text());

// Waits until the played time passes `seconds`.
export async function playsPast(page, seconds, timeout = 10000) {
  await page.waitForFunction((s) => window.vornel.position().seconds > s, seconds, {timeout, polling: 50});
}

// Loads a song text into the page, paused at its start.
export async function loadPaused(page, text) {
  await page.evaluate(async (text) => {
    await window.vornel.pause();
    await window.vornel.load(text);
  }, text);
}

// Waits until the page has compiled the song text.
export const compiled = (page) => page.waitForFunction(
  () => document.getElementById('compile-state').textContent === '✓ compiled', null, {timeout: 30000});

// Answers the page's question ("... anyway?") with the button `reply`
// ('yes' or 'no').
export async function answer(page, reply) {
  await page.waitForSelector('#confirm[open]');
  await page.click(`#confirm button[value=${reply}]`);
}

// The text a grid cell shows.
export const cellText = (page, row, channel) =>
  page.$eval(`#cell-${row}-${channel}`, (cell) => cell.firstChild.data);

export async function press(page, ...keys) {
  for (const key of keys) await page.keyboard.press(key);
}

// Clicks the note column of a grid cell (its left edge).
export async function clickCell(page, row, channel) {
  await page.click(`#cell-${row}-${channel}`, {position: {x: 2, y: 4}});
}

// What the sound output played of the song revision `revision`, row by row
// as captured (window.vornel.capture), compared with the native render of
// `text` once at least `rows` rows have been played: the number of samples
// that differ.
export async function heardAgainst(page, revision, text, rows) {
  const reference = nativeSamples(text);
  await page.waitForFunction(([revision, rows]) =>
    window.vornel.captured.rows.filter((row) => row.song === revision).length >= rows, [revision, rows],
  {timeout: 30000, polling: 50});
  const heard = await page.evaluate((revision) => window.vornel.captured.rows.filter((row) => row.song === revision)
    .map((row) => ({start: row.start, samples: [...row.samples]})), revision);
  let differ = 0;
  for (const row of heard) {
    row.samples.forEach((value, i) => {
      if (Math.round(value * 32768) !== reference[row.start + i]) differ += 1;
    });
  }
  return differ;
}
