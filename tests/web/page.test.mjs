// The web page in Debian's chromium, headless: it loads and plays the
// shipped song, renders every test song to the samples of the native
// `vornel render`, plays, pauses, jumps between order entries, shows a
// broken text's line and column, plays opened and dropped files, mutes and
// solos channels, and exports WAV files equal to the native ones.
//
// Needs the page built (scripts/web.sh --build) and the native tool
// (VORNEL_TOOL, else build/tools/vornel).

import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {basename, join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage, sourceDir} from './browser.mjs';
import {pageRenderHash, playsPast, position, sha256, songFile, tool} from './support.mjs';
import {logWhatIsHeard, playAt, timeEditHeard, timeUntilHeard, withPatternEdited} from './heard.mjs';

const work = mkdtempSync(join(tmpdir(), 'vornel-web-test-'));
const twoVoices = songFile('tests/songs/two_voices.txt');

let session;
before(async () => { session = await openBrowser(); });
after(async () => {
  await session.close();
  rmSync(work, {recursive: true, force: true});
});

const sha256File = (path) => sha256(readFileSync(path));

// `vornel render` of a song into a file; returns its path.
function nativeRender(song, {raw = true} = {}) {
  const out = join(work, `${basename(song)}.${raw ? 'raw' : 'wav'}`);
  execFileSync(tool, ['render', '--quiet', ...(raw ? ['--raw'] : []), song, out], {stdio: 'ignore'});
  return out;
}

// A text's error as the native tool reports it: [line, column, message].
function nativeTextError(text) {
  const result = spawnSync(tool, ['compile', '-', join(work, 'broken.bin')], {input: text, encoding: 'utf8'});
  assert.notEqual(result.status, 0, 'the broken text compiled');
  const match = /^<stdin>:(\d+):(\d+): (.*)$/m.exec(result.stderr);
  assert.ok(match, result.stderr);
  return [Number(match[1]), Number(match[2]), match[3]];
}

describe('the page', {timeout: 600000}, () => {
  let page;
  before(async () => { page = await openPage(session); });
  after(async () => { await page.close(); });

  test('loads and plays the shipped song by itself', async () => {
    assert.equal(await page.title(), 'the shipped song — vornel');
    assert.equal(await page.isHidden('#loading'), true);
    assert.equal(await page.inputValue('#editor'), readFileSync(songFile('data/song.txt'), 'utf8'));
    await playsPast(page, 0.5);
    const now = await position(page);
    assert.equal(now.playing, true);
    assert.equal(await page.textContent('#total'), '2:04.7');
    assert.match(await page.textContent('#order'), /^00\/\d\d$/);
    assert.match(await page.textContent('#pattern-view .current .number'), /^\d\d$/);
    assert.deepEqual(page.problems, []);
  });

  test('pause stops the sound where it is and play goes on from there', async () => {
    await page.evaluate(() => window.vornel.play());
    await playsPast(page, 0.3);
    await page.evaluate(() => window.vornel.pause());
    await page.waitForTimeout(200);
    const paused = await position(page);
    assert.equal(paused.playing, false);
    await page.waitForTimeout(700);
    assert.deepEqual(await position(page), paused);

    await page.click('#play');
    await playsPast(page, paused.seconds + 0.3);
    const resumed = await position(page);
    assert.equal(resumed.playing, true);
    assert.ok(resumed.seconds < paused.seconds + 3, `went on from ${paused.seconds}, not elsewhere`);
  });

  test('the next and previous buttons jump between order entries', async () => {
    await page.click('#next');
    await page.waitForFunction(() => window.vornel.position().order === 1);
    assert.equal((await position(page)).row < 8, true);
    await page.click('#next');
    await page.waitForFunction(() => window.vornel.position().order === 2);
    await page.click('#previous');
    await page.waitForFunction(() => window.vornel.position().order === 1);
    await page.waitForFunction(() => window.vornel.position().playing && window.vornel.position().row > 0);
    assert.match(await page.textContent('#order'), /^01\//);
  });

  test('mute and solo: solo keeps the mute settings', async () => {
    const silent = () => page.$$eval('.channel', (boxes) => boxes.map((box) => box.classList.contains('silent')));
    const none = new Array(8).fill(false);
    await page.click('.channel:nth-child(2) [data-role=mute]');
    await page.waitForFunction(() => document.querySelector('.channel:nth-child(2)').classList.contains('silent'));
    assert.deepEqual(await silent(), [true, ...none.slice(1)]);
    await page.click('.channel:nth-child(4) [data-role=solo]');
    await page.click('.channel:nth-child(5) [data-role=solo]');
    await page.waitForFunction(() => !document.querySelector('.channel:nth-child(5)').classList.contains('silent'));
    assert.deepEqual(await silent(), [true, true, false, false, true, true, true, true]);
    await page.click('.channel:nth-child(4) [data-role=solo]');
    await page.click('.channel:nth-child(5) [data-role=solo]');
    await page.waitForFunction(() => document.querySelector('.channel:nth-child(6)').className === 'channel');
    assert.deepEqual(await silent(), [true, ...none.slice(1)]);
    await page.click('.channel:nth-child(2) [data-role=mute]');
    await page.waitForFunction(() => !document.querySelector('.channel:nth-child(2)').classList.contains('silent'));
    assert.equal((await position(page)).playing, true);
  });

  test('an edit is heard from the current position, and the song plays on meanwhile', async () => {
    const text = await page.inputValue('#editor');
    await page.evaluate(() => window.vornel.seek(3, 0));
    await page.waitForFunction(() => window.vornel.position().playing && window.vornel.position().row >= 2);
    const before = await position(page);
    // Until the edited song takes over, the one that plays goes on. The page
    // itself notes the time every 100 ms from before the edit, so a slow
    // round trip to the browser cannot miss the old song's last moments.
    await page.evaluate(() => {
      window.oldSongTimes = [];
      window.oldSongPoll = setInterval(() => {
        if (document.getElementById('total').textContent === '2:04.7') {
          window.oldSongTimes.push(window.vornel.position().seconds);
        }
      }, 100);
    });
    await page.fill('#editor', text.replace(/^tempo 100$/m, 'tempo 120'));
    await page.waitForFunction(() => document.getElementById('total').textContent !== '2:04.7');
    const times = await page.evaluate(() => {
      clearInterval(window.oldSongPoll);
      return window.oldSongTimes;
    });
    assert.ok(times.length > 0 && times.at(-1) >= times[0]);
    for (let i = 5; i < times.length; i++) assert.ok(times[i] > times[i - 5], `the sound stopped at ${times[i]} s`);
    await page.waitForFunction(() => window.vornel.position().playing);
    await page.waitForTimeout(300);
    const after = await position(page);
    assert.ok(after.order > before.order || (after.order === before.order && after.row > before.row),
              `${before.order}:${before.row} -> ${after.order}:${after.row}`);
    assert.ok(after.order <= before.order + 1);
    assert.equal(await page.textContent('#compile-state'), '✓ compiled');
  });

  test('a broken text shows its line and column, and the last good song plays on', async () => {
    const text = readFileSync(twoVoices, 'utf8').replace('G-2 01', 'G-2 0x');
    const [line, column, message] = nativeTextError(text);
    await page.fill('#editor', text);
    await page.waitForSelector('#error:not([hidden])');
    assert.equal(await page.textContent('#error'), `line ${line}, column ${column}: ${message}`);
    const now = await position(page);
    await playsPast(page, now.seconds + 0.3);

    const rejected = await page.evaluate((t) => window.vornel.load(t).then(() => 'loaded', (e) => e.message), text);
    assert.equal(rejected, `line ${line}, column ${column}: ${message}`);

    // The cursor goes to the error.
    await page.click('#error');
    const caret = await page.$eval('#editor', (editor) => editor.value.slice(0, editor.selectionStart).split('\n'));
    assert.deepEqual([caret.length, caret.at(-1).length + 1], [line, column]);
    // A caret, not a selection: the next key typed adds to the text.
    assert.equal(await page.$eval('#editor', (editor) => editor.selectionEnd - editor.selectionStart), 0);
  });

  test('a song text opened with the file picker plays', async () => {
    await page.setInputFiles('#file', twoVoices);
    await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'two_voices.txt');
    assert.equal(await page.inputValue('#editor'), readFileSync(twoVoices, 'utf8'));
    assert.equal(await page.isHidden('#error'), true);
    assert.equal(await page.textContent('#total'), '0:04.3');
    await playsPast(page, 0.3);
    assert.equal((await position(page)).playing, true);
  });

  test('a dropped song block plays and its text goes into the editor', async () => {
    const block = join(work, 'two_voices.bin');
    execFileSync(tool, ['compile', twoVoices, block], {stdio: 'ignore'});
    const dumped = execFileSync(tool, ['dump', block, '-'], {encoding: 'utf8'});
    await page.evaluate((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.bin'));
      document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }, [...readFileSync(block)]);
    await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'dropped.bin');
    assert.equal(await page.inputValue('#editor'), dumped);
    await playsPast(page, 0.3);
  });

  test('the song plays to its end and stops', async () => {
    await page.evaluate(() => window.vornel.seek(2, 0));  // the last entry
    await page.waitForFunction(() => !window.vornel.position().playing, null, {timeout: 10000});
    assert.equal(await page.textContent('#time'), '0:04.3');
  });

  test('the exported WAV file is the native render', async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export')]);
    assert.equal(download.suggestedFilename(), 'dropped.wav');
    const file = join(work, 'exported.wav');
    await download.saveAs(file);
    assert.equal(sha256File(file), sha256File(nativeRender(twoVoices, {raw: false})));
    assert.deepEqual(page.problems, []);
  });
});

describe('the page, timed', {timeout: 600000}, () => {
  let page;
  before(async () => {
    page = await openPage(session);
    await logWhatIsHeard(page);
  });
  after(async () => { await page.close(); });

  for (const entry of [0, 6, 12]) {
    test(`an edit of the master volume and of the pattern playing at entry ${entry} is heard soon after typing`,
         async (t) => {
      await playAt(page, entry, 24);
      // Each edit changes only what it says against the song heard.
      let edited = (await page.inputValue('#editor')).replace(/^volume \d+$/m, `volume ${81 + entry}`);
      const times = [];
      for (const change of ['master volume', 'pattern']) {
        if (change === 'pattern') edited = withPatternEdited(edited, entry);
        const result = await timeEditHeard(page, edited);
        times.push(`${change} ${result.ms.toFixed(0)} ms`);
        // The place heard goes on: the same entry, or the next.
        const heard = result.report;
        assert.ok(heard.order === entry || heard.order === entry + 1, `heard at ${heard.order}:${heard.row}`);
        assert.equal(result.gaps, 0, `${change}: the sound stopped before the edit was heard`);
      }
      t.diagnostic(`entry ${entry}, from the last keystroke until heard: ${times.join(', ')}`);
      assert.equal(await page.textContent('#compile-state'), '✓ compiled');
    });
  }

  test('window.vornel.edit gives the revision that is then heard, from the place heard', async () => {
    await playAt(page, 3, 8);
    const edited = (await page.inputValue('#editor')).replace(/^volume \d+$/m, 'volume 60');
    const began = await position(page);
    const {revision} = await page.evaluate((edited) => window.vornel.edit(edited), edited);
    assert.notEqual(revision, began.revision);
    await page.waitForFunction((revision) => window.vornel.position().revision === revision, revision,
                               {timeout: 10000, polling: 10});
    const now = await position(page);
    assert.ok(now.seconds >= began.seconds && now.seconds < began.seconds + 2, `${began.seconds} -> ${now.seconds}`);
    assert.equal(await page.inputValue('#editor'), edited);
    const refused = await page.evaluate((broken) => window.vornel.edit(broken).then(() => '', (e) => e.message),
                                        edited.replace(/^tempo 100$/m, 'tempo x'));
    assert.match(refused, /^line \d+, column \d+: /);
    assert.equal((await position(page)).revision, revision);
  });

  test('previous, next and seek sound soon, with no gap between the old place and the new', async (t) => {
    await playAt(page, 12, 8);
    const times = [];
    for (const [what, act, entry] of [
      ['previous', () => document.getElementById('previous').click(), 11],
      ['next', () => document.getElementById('next').click(), 12],
      ['seek', () => window.vornel.seek(6, 0), 6],
    ]) {
      const result = await timeUntilHeard(page, act, (report, entry) => report.order === entry, entry);
      times.push(`${what} ${result.ms.toFixed(0)} ms`);
      assert.equal(result.gaps, 0, `${what}: the sound stopped before the new place was heard`);
      await page.waitForTimeout(300);
    }
    t.diagnostic(`from the click until the new place is heard: ${times.join(', ')}`);
  });
});

// In the page, the engine worker with the page's sound output (worklet.js)
// run by the test instead of the audio thread: window.testOutput() gives
// {request, news, output, play, heard, stop}. play() has the output take
// its samples as the clock goes, and `heard` collects every sample it
// played (no silence it put in for want of rows).
const testOutputScript = `
window.testOutput = async () => {
  const source = await (await fetch('worklet.js')).text();
  let Output = null;
  class Processor {
    constructor() {
      const channel = new MessageChannel();
      this.port = channel.port1;
      this.page = channel.port2;
    }
  }
  new Function('AudioWorkletProcessor', 'registerProcessor', 'currentTime', source)(
    Processor, (name, kind) => { Output = kind; }, 0);
  const output = new Output();
  const worker = new Worker('engine.js');
  const answers = new Map();
  const news = [];
  let nextId = 0;
  worker.onmessage = (event) => {
    if (event.data.id === undefined) news.push(event.data);
    else if (!event.data.progress) answers.get(event.data.id)(event.data);
  };
  const request = (message, transfer = []) => new Promise((done) => {
    nextId += 1;
    answers.set(nextId, done);
    worker.postMessage({...message, id: nextId}, transfer);
  });
  const channel = new MessageChannel();
  output.fromPage({type: 'worker', port: channel.port2});
  await request({type: 'port', port: channel.port1}, [channel.port1]);
  const heard = [];
  let written = 0;
  const take = output.take.bind(output);
  output.take = (out, peek) => {
    const count = take(out, peek);
    if (!peek) written = count;
    return count;
  };
  let timer = null;
  const play = () => {
    output.fromPage({type: 'play'});
    let last = performance.now();
    let owed = 0;
    timer = setInterval(() => {
      const now = performance.now();
      owed += (now - last) * 44.1;
      last = now;
      for (; owed >= 128; owed -= 128) {
        const out = new Float32Array(128);
        written = 0;
        output.process([], [[out]]);
        for (let i = 0; i < written; i++) heard.push(out[i]);
      }
    }, 5);
  };
  const stop = () => { clearInterval(timer); worker.terminate(); };
  return {request, news, output, play, heard, stop};
};`;

describe('the engine worker with the sound output', {timeout: 240000}, () => {
  let page;
  before(async () => {
    page = await openPage(session);
    await page.evaluate(() => window.vornel.pause());
    await page.addScriptTag({content: testOutputScript});
  });
  after(async () => { await page.close(); });

  test('an edited song joins the sound at the very sample playing, with its own samples from there on', async () => {
    // Noise on channel 3 throughout: the new song must have drawn it as a
    // whole-song render does. The edit is in the fourth order entry.
    const textA = readFileSync(songFile('tests/songs/render/arrangement.txt'), 'utf8');
    const textB = textA.replace('| C-3 01', '| D-3 01');
    assert.notEqual(textA, textB);
    const result = await page.evaluate(async ([textA, textB]) => {
      const until = async (test) => { while (!test()) await new Promise((done) => setTimeout(done, 10)); };
      const test = await window.testOutput();
      const a = await test.request({type: 'load', source: textA});
      test.play();
      await until(() => test.heard.length > 8000);
      const b = await test.request({type: 'edit', source: textB});
      const editedAt = test.heard.length;
      await until(() => test.news.some((news) => news.type === 'switched'));
      await until(() => !test.output.playing);
      test.stop();
      const reference = {a: await window.vornel.render(textA), b: await window.vornel.render(textB)};
      const heard = test.heard;
      // The first quantum fades in; from then on every sample is the old
      // song's up to where the new one joins, and the new one's after.
      let joined = 128;
      while (joined < heard.length && heard[joined] === reference.a[joined] / 32768) joined++;
      let mismatches = 0;
      for (let i = joined; i < heard.length; i++) if (heard[i] !== reference.b[i] / 32768) mismatches++;
      return {
        chasing: b.chasing, editedAt, joined, mismatches, heard: heard.length, length: reference.a.length,
        revisions: [a.song.id, b.song.id], switched: test.news.find((news) => news.type === 'switched').song,
        differ: reference.a.some((value, i) => value !== reference.b[i]),
      };
    }, [textA, textB]);
    assert.equal(result.differ, true);
    assert.equal(result.chasing, true);
    assert.equal(result.switched, result.revisions[1]);
    assert.equal(result.heard, result.length, 'samples lost or repeated');
    assert.ok(result.joined >= result.editedAt, `joined at ${result.joined}, before the edit at ${result.editedAt}`);
    assert.ok(result.joined < result.length);
    assert.equal(result.mismatches, 0);
  });

  test('a jump while the sound plays goes on from the old rows to the new without a gap', async () => {
    const text = readFileSync(songFile('tests/songs/render/arrangement.txt'), 'utf8');
    const result = await page.evaluate(async (text) => {
      const until = async (test) => { while (!test()) await new Promise((done) => setTimeout(done, 10)); };
      const test = await window.testOutput();
      const loaded = await test.request({type: 'load', source: text});
      test.play();
      await until(() => test.heard.length > 8000);
      const jumpedAt = test.heard.length;
      await test.request({type: 'seek', order: 2, row: 0});
      await until(() => !test.output.playing);
      test.stop();
      const whole = await window.vornel.render(text);
      const song = loaded.song;
      const entry2 = (song.patterns[song.order[0]].length + song.patterns[song.order[1]].length) * song.samplesPerRow;
      const heard = test.heard;
      let jumped = 128;
      while (jumped < heard.length && heard[jumped] === whole[jumped] / 32768) jumped++;
      let mismatches = 0;
      for (let i = jumped; i < heard.length; i++) if (heard[i] !== whole[entry2 + i - jumped] / 32768) mismatches++;
      return {jumpedAt, jumped, mismatches, rest: heard.length - jumped, expected: whole.length - entry2,
              gaps: test.output.gaps};
    }, text);
    assert.ok(result.jumped >= result.jumpedAt);
    assert.equal(result.rest, result.expected);
    assert.equal(result.mismatches, 0);
    assert.equal(result.gaps, 0, 'the sound stopped between the old place and the new');
  });
});

describe('the engine worker, muting', {timeout: 120000}, () => {
  test('a mute set before the stream sounds is exact', async () => {
    const page = await openPage(session);
    await page.evaluate(() => window.vornel.pause());
    const text = readFileSync(songFile('tests/songs/render/arrangement.txt'), 'utf8');
    const result = await page.evaluate(async (text) => {
      const until = async (test) => { while (!test()) await new Promise((done) => setTimeout(done, 10)); };
      const open = () => {
        const worker = new Worker('engine.js');
        const answers = new Map();
        let nextId = 0;
        worker.onmessage = (event) => {
          if (event.data.id !== undefined && !event.data.progress) answers.get(event.data.id)(event.data);
        };
        worker.request = (message, transfer = []) => new Promise((done) => {
          nextId += 1;
          answers.set(nextId, done);
          worker.postMessage({...message, id: nextId}, transfer);
        });
        return worker;
      };
      const player = open();
      let rows = [];
      let ended = false;
      const output = new MessageChannel();
      let consumed = 0;
      output.port2.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'flush') {
          rows = [];
          consumed = 0;
        }
        ended = message.type === 'end';
        if (message.type !== 'row') return;
        rows.push(message);
        consumed += message.samples.length;
        output.port2.postMessage({
          type: 'played', generation: message.generation, consumed,
          at: message.start + message.samples.length, song: message.song,
        });
      };
      await player.request({type: 'port', port: output.port1}, [output.port1]);
      await player.request({type: 'load', source: text});
      await player.request({type: 'channel', channel: 2, muted: true, exact: true});
      await until(() => ended);
      player.terminate();

      const renderer = open();
      const audible = [true, true, false, true, true, true, true, true];
      const muted = (await renderer.request({type: 'render', source: text, audible})).samples;
      const full = (await renderer.request({type: 'render', source: text})).samples;
      renderer.terminate();
      const streamed = rows.flatMap((row) => [...row.samples].map((value) => Math.round(value * 32768)));
      return {
        equal: streamed.length === muted.length && streamed.every((value, i) => value === muted[i]),
        differ: full.some((value, i) => value !== muted[i]),
      };
    }, text);
    await page.close();
    assert.deepEqual(result, {equal: true, differ: true});
  });
});

describe('window.vornel.render', {timeout: 900000}, () => {
  let page;
  before(async () => {
    page = await openPage(session);
    await page.evaluate(() => window.vornel.pause());
  });
  after(async () => { await page.close(); });

  const songs = [
    songFile('data/song.bin'),
    ...readdirSync(songFile('tests/songs')).filter((name) => name.endsWith('.txt')).map((name) => songFile('tests/songs', name)),
    ...readdirSync(songFile('tests/songs/render')).filter((name) => name.endsWith('.txt'))
      .map((name) => songFile('tests/songs/render', name)),
  ];
  for (const song of songs) {
    test(`gives the native samples of ${song.slice(sourceDir.length + 1)}`, async () => {
      const source = song.endsWith('.txt') ? readFileSync(song, 'utf8') : readFileSync(song);
      assert.equal(await pageRenderHash(page, source), sha256File(nativeRender(song)));
    });
  }

  test('refuses a song that cannot be played, with the reason', async () => {
    const message = await page.evaluate(
      () => window.vornel.render('tempo 0\nvolume 1\norder 0\npattern 0 rows=1\n').then(() => '', (e) => e.message));
    assert.match(message, /^the song cannot be played: /);
  });
});
