// MIDI files on the page: opening one imports it into the very song text
// `vornel import` writes, as one undoable step, with the line of what was
// kept; a song with unsaved changes is asked about first; a broken file is
// named with its byte and replaces nothing; Save MIDI downloads what
// `vornel export --midi` writes.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage} from './browser.mjs';
import {answer, compiled, tool} from './support.mjs';

const work = mkdtempSync(join(tmpdir(), 'vornel-web-midi-'));

// A MIDI file of format 0 from its events, each [delta, ...bytes].
function midiFile(events, ticksPerQuarter = 96) {
  const track = [];
  for (const [delta, ...bytes] of events) {
    const groups = [delta & 0x7f];
    for (let rest = delta >> 7; rest > 0; rest >>= 7) groups.unshift((rest & 0x7f) | 0x80);
    track.push(...groups, ...bytes);
  }
  track.push(0, 0xff, 0x2f, 0);
  const size = track.length;
  return Uint8Array.from([
    ...'MThd'.split('').map((c) => c.charCodeAt(0)), 0, 0, 0, 6, 0, 0, 0, 1, ticksPerQuarter >> 8, ticksPerQuarter & 0xff,
    ...'MTrk'.split('').map((c) => c.charCodeAt(0)), size >>> 24, (size >> 16) & 0xff, (size >> 8) & 0xff, size & 0xff,
    ...track,
  ]);
}

// A chord and a tune on a strings program, and a kick on channel 10.
const tune = midiFile([
  [0, 0xff, 0x03, 5, ...'Tune!'.split('').map((c) => c.charCodeAt(0))],
  [0, 0xc0, 48], [0, 0x90, 60, 100], [0, 0x90, 64, 90], [0, 0x99, 36, 120],
  [48, 0x80, 60, 0], [0, 0x80, 64, 0], [0, 0x89, 36, 0], [0, 0x90, 67, 70], [48, 0x80, 67, 0],
]);

let session;
let page;
before(async () => {
  session = await openBrowser();
  page = await openPage(session);
  writeFileSync(join(work, 'tune.mid'), tune);
});
after(async () => {
  await page.close();
  await session.close();
  rmSync(work, {recursive: true, force: true});
});

describe('MIDI files', {timeout: 300000}, () => {
  test('opening a MIDI file imports it as vornel import does, in one step of the history', async () => {
    const before = await page.evaluate(() => window.vornel.text());
    await page.setInputFiles('#file', join(work, 'tune.mid'));
    await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'tune.txt');
    await compiled(page);
    const expected = execFileSync(resolve(tool), ['import', 'tune.mid', '-'], {cwd: work, stdio: ['ignore', 'pipe', 'ignore']})
      .toString();
    assert.equal(await page.evaluate(() => window.vornel.text()), expected);
    assert.match(expected, /^# MIDI channel 1 "Tune!" \(program 49\) -> pad-strings \(song channels 1-2\)$/m);
    assert.equal(await page.textContent('#message'), 'tune.mid: kept 4 of 4 notes');
    await page.evaluate(() => window.vornel.undo());
    assert.equal(await page.evaluate(() => window.vornel.text()), before);
    assert.deepEqual(page.problems, []);
  });

  test('a song with unsaved changes is asked about first', async () => {
    const kept = await page.evaluate(() => window.vornel.text());
    await page.fill('#editor', `${kept}\n# changed`);
    await compiled(page);
    await page.setInputFiles('#file', join(work, 'tune.mid'));
    await answer(page, 'no');
    assert.equal(await page.evaluate(() => window.vornel.text()), `${kept}\n# changed`);
  });

  test('a broken MIDI file is named with its byte and replaces nothing', async () => {
    const text = await page.evaluate(() => window.vornel.text());
    writeFileSync(join(work, 'broken.mid'), tune.slice(0, 30));
    await page.setInputFiles('#file', join(work, 'broken.mid'));
    await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('broken.mid'));
    assert.match(await page.textContent('#message'), /^broken\.mid: byte 14: a chunk of \d+ bytes, but only \d+ follow$/);
    assert.equal(await page.isVisible('#confirm'), false);
    assert.equal(await page.evaluate(() => window.vornel.text()), text);
  });

  test('Save MIDI downloads what vornel export --midi writes, programs and all', async () => {
    await page.setInputFiles('#file', join(work, 'tune.mid'));
    await answer(page, 'yes');
    await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'tune.txt');
    await compiled(page);
    const text = await page.evaluate(() => window.vornel.text());
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-midi')]);
    assert.equal(download.suggestedFilename(), 'tune.mid');
    const saved = readFileSync(await download.path());
    const expected = execFileSync(tool, ['export', '--midi', '-', '-'], {input: text, stdio: ['pipe', 'pipe', 'ignore']});
    assert.deepEqual(saved, expected);
    // The strings come back as the first program that gives them (41, violin).
    assert.ok(saved.includes(Buffer.from([0xc0, 40])));
  });
});
