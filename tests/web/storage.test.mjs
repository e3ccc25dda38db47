// The song kept, in Debian's chromium, headless: an edited song comes back
// after a reload, marked unsaved in the title; going back to the shipped
// song, opening or dropping a file ask first when there are unsaved
// changes, and can be undone; Save downloads the text and the block. Tabs
// keep their own songs, and what is read back from the storage is checked.

import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {after, before, describe, test} from 'node:test';
import {openBrowser, openPage, openTab} from './browser.mjs';
import {answer, clickCell, compiled, nativeBlock, pageText, readText, songFile} from './support.mjs';

const shipped = readText(songFile('data/song.txt'));
const twoVoices = songFile('tests/songs/two_voices.txt');

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

describe('the song kept in the browser', {timeout: 300000}, () => {
  let page;
  before(async () => { page = await openPage(session); });
  after(async () => { await page.close(); });

  test('comes back after a reload, marked unsaved', async () => {
    assert.equal(await page.title(), 'the shipped song — vornel');
    await page.evaluate(() => window.vornel.pause());
    await clickCell(page, 1, 4);
    await page.keyboard.press('KeyZ');
    await compiled(page);
    const edited = await pageText(page);
    assert.notEqual(edited, shipped);
    await page.waitForFunction(() => document.title === '● the shipped song — vornel');
    await page.reload();
    await page.waitForFunction(() => window.vornel && window.vornel.ready);
    await page.evaluate(() => window.vornel.ready);
    assert.equal(await pageText(page), edited);
    assert.equal(await page.inputValue('#editor'), edited);
    await page.waitForFunction(() => document.title === '● the shipped song — vornel');
    assert.match(await page.textContent('#message'), /kept in this browser/);
    assert.equal(await page.isVisible('#unsaved'), true);
  });

  test('going back to the shipped song asks first, and can be undone', async () => {
    const edited = await pageText(page);
    await page.click('#shipped');
    await answer(page, 'no');
    assert.equal(await pageText(page), edited);
    await page.click('#shipped');
    await answer(page, 'yes');
    await page.waitForFunction((text) => window.vornel.text() === text, shipped);
    await page.waitForFunction(() => document.title === 'the shipped song — vornel');
    await page.focus('#play');
    await page.keyboard.press('Control+KeyZ');
    assert.equal(await pageText(page), edited);
  });

  test('opening or dropping a file asks first, and can be undone', async () => {
    const edited = await pageText(page);
    await page.setInputFiles('#file', twoVoices);
    await answer(page, 'no');
    assert.equal(await pageText(page), edited);
    await page.evaluate((text) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([text], 'dropped.txt'));
      document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }, readText(twoVoices));
    await answer(page, 'yes');
    await page.waitForFunction(() => document.querySelector('#song-name').textContent === 'dropped.txt');
    assert.equal(await pageText(page), readText(twoVoices));
    assert.equal(await page.title(), 'dropped.txt — vornel');
    await page.evaluate(() => window.vornel.undo());
    assert.equal(await pageText(page), edited);
    assert.equal(await page.textContent('#song-name'), 'the shipped song');
  });

  test('Save downloads the song as text and as a block, and the song is saved', async () => {
    const text = await pageText(page);
    const downloads = [];
    page.on('download', (download) => downloads.push(download));
    await page.click('#save');
    await page.waitForFunction(() => document.title === 'song.txt — vornel');
    while (downloads.length < 2) await new Promise((done) => setTimeout(done, 50));
    const files = Object.fromEntries(await Promise.all(downloads.map(async (download) =>
      [download.suggestedFilename(), readFileSync(await download.path())])));
    assert.deepEqual(Object.keys(files).sort(), ['song.bin', 'song.txt']);
    assert.equal(files['song.txt'].toString('utf8'), text);
    assert.deepEqual(files['song.bin'], nativeBlock(text));
    await page.reload();
    await page.evaluate(() => window.vornel.ready);
    assert.equal(await page.title(), 'song.txt — vornel');
    assert.equal(await page.isHidden('#unsaved'), true);
  });
});

// A song text that differs from the shipped one by its tempo.
const withTempo = (tempo) => shipped.replace(/^tempo \d+$/m, `tempo ${tempo}`);

describe('tabs of one browser', {timeout: 300000}, () => {
  let context;
  before(async () => { context = await session.browser.newContext({viewport: {width: 1280, height: 800}}); });
  after(async () => { await context.close(); });

  const edit = (page, text) => page.evaluate(async (text) => {
    await window.vornel.pause();
    await window.vornel.edit(text);
  }, text);
  // A song is kept a moment after its last change: waits until the songs of
  // these tempos are in the browser's storage.
  const kept = (page, ...tempos) => page.waitForFunction((tempos) => {
    const songs = Object.keys(localStorage).map((key) => localStorage.getItem(key));
    return tempos.every((tempo) => songs.some((song) => song.includes(`tempo ${tempo}\\n`)));
  }, tempos);
  const reload = async (page) => {
    await page.reload();
    await page.evaluate(() => window.vornel.ready);
  };

  test('each keep their own song; a new tab starts from the newest', async () => {
    const first = await openTab(context, session.url);
    await edit(first, withTempo(101));
    await kept(first, 101);
    const second = await openTab(context, session.url);
    assert.equal(await pageText(second), withTempo(101), 'a new tab starts from the newest song');
    await edit(second, withTempo(102));
    await edit(first, withTempo(103));
    await edit(second, withTempo(104));
    await kept(first, 103, 104);
    await reload(second);
    assert.equal(await pageText(second), withTempo(104));
    await reload(first);
    assert.equal(await pageText(first), withTempo(103), 'the first tab lost its work to the second');
    // A reloaded tab keeps its song again a moment after it starts; that
    // does not make it the newest: the last edited one stays so.
    await first.evaluate(() => new Promise((done) => setTimeout(done, 1000)));
    const third = await openTab(context, session.url);
    assert.equal(await pageText(third), withTempo(104), 'a reload made its song the newest');
    for (const page of [first, second, third]) {
      assert.deepEqual(page.problems, []);
      await page.close();
    }
  });

  test('a tab opened as a copy of another (with its session storage) keeps its song apart', async () => {
    const first = await openTab(context, session.url);
    await edit(first, withTempo(111));
    await kept(first, 111);  // the copy is made once the song is kept
    const [copy] = await Promise.all([context.waitForEvent('page'), first.evaluate((url) => { window.open(url); }, session.url)]);
    await copy.waitForFunction(() => window.vornel && window.vornel.ready);
    await copy.evaluate(() => window.vornel.ready);
    assert.equal(await pageText(copy), withTempo(111));
    await edit(copy, withTempo(112));
    await edit(first, withTempo(113));
    await kept(first, 112, 113);
    await reload(copy);
    assert.equal(await pageText(copy), withTempo(112), 'the copy lost its work to the tab it came from');
    await reload(first);
    assert.equal(await pageText(first), withTempo(113));
    await copy.close();
    await first.close();
  });
});

describe('what is read back from the storage', {timeout: 300000}, () => {
  const twoVoicesText = readText(twoVoices);
  // What an older page (or anything else) left under its key, and what the
  // page makes of it: the text it shows (null: the shipped song), its name,
  // and whether it is marked unsaved.
  const cases = [
    {stored: '{"text": 5, "name": "five.txt"}', text: null, name: 'the shipped song', unsaved: false},
    {stored: '{not json', text: null, name: 'the shipped song', unsaved: false},
    {stored: '["a list"]', text: null, name: 'the shipped song', unsaved: false},
    {stored: {text: twoVoicesText, name: 42, savedText: twoVoicesText}, text: twoVoicesText, name: 'untitled',
     unsaved: false},
    {stored: {text: twoVoicesText, name: {toString: null}, savedText: 7}, text: twoVoicesText, name: 'untitled',
     unsaved: true},
    {stored: {text: twoVoicesText, name: 'x'.repeat(300), savedText: ''}, text: twoVoicesText, name: 'untitled',
     unsaved: true},
  ];
  for (const [index, {stored, text, name, unsaved}] of cases.entries()) {
    test(`case ${index + 1}: ${JSON.stringify(stored).slice(0, 60)}`, async () => {
      const value = typeof stored === 'string' ? stored : JSON.stringify(stored);
      const page = await openPage(session, undefined, `if (!sessionStorage.getItem('planted')) {
        sessionStorage.setItem('planted', '1');
        localStorage.setItem('vornel.song', ${JSON.stringify(value)});
      }`);
      assert.equal(await pageText(page), text ?? shipped);
      assert.equal(await page.textContent('#song-name'), name);
      assert.equal(await page.isVisible('#unsaved'), unsaved);
      // Saving names the files after the song.
      const downloads = [];
      page.on('download', (download) => downloads.push(download.suggestedFilename()));
      await page.click('#save');
      await page.waitForFunction(() => /saved/.test(document.getElementById('message').textContent));
      while (downloads.length < 2) await new Promise((done) => setTimeout(done, 50));
      const base = name === 'the shipped song' ? 'song' : name;
      assert.deepEqual(downloads.sort(), [`${base}.bin`, `${base}.txt`]);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});
