// The page: a place to write songs and hear them. It plays a song through
// an AudioWorklet (worklet.js) fed row by row by the engine in a worker
// (engine.js), shows where it is, mutes and solos channels, and exports WAV
// files. The song is its text: the grid (grid.js), the order list
// (order_list.js), the instrument panel (instruments.js) and the text box
// (text_box.js) all change the text, which is read at once by the engine's
// own reader in the page (song_text.js), compiled and heard, kept in the
// browser's storage (storage.js) and in one undo history (history.js). The
// computer keyboard and MIDI play the instruments (piano.js, jam.js).
// window.vornel offers the same to scripts and tests.

import {History} from './history.js';
import {InstrumentPanel} from './instruments.js';
import {exampleSong, instrumentTree, libraryIndex, libraryInstruments} from './library.js';
import {OrderList} from './order_list.js';
import {Piano} from './piano.js';
import {
  handLibrary, importMidi, lastBlock, midiFile, readSongText, songBlock, songTextReady, startSongText,
} from './song_text.js';
import {keepSong, restoreSong} from './storage.js';
import {Grid} from './grid.js';
import {fileProblem, foreignKind} from './file_kind.js';
import {noteField} from './field_note.js';
import {LevelCheck} from './level.js';
import {hideToast, toastUnlessSeen} from './toast.js';
import {TextBox} from './text_box.js';
import * as edits from './text_edits.js';

const SAMPLE_RATE = 44100;
const EDIT_DELAY = 350;  // ms of quiet typing in the text box before it is compiled
const STARTING_LEAD = 3 * SAMPLE_RATE;  // samples the player has in hand while the page starts
const GRID_DELAY = 30;  // ms after an edit elsewhere: a burst of them compiles once

const NEW_SONG = `# A new song. Add an instrument in the instrument panel, click a cell
# of the grid and play the keys Z S X D C ... to write notes.

pattern 0 rows=64

order 0
tempo 120
volume 160
`;

const $ = (id) => document.getElementById(id);

// ---- workers and requests

class Engine {
  constructor(onEvent = null) {
    this.worker = new Worker('engine.js');
    this.nextId = 1;
    this.waiting = new Map();
    this.worker.onmessage = (event) => {
      const message = event.data;
      if (message.id === undefined) {
        if (onEvent) onEvent(message);
        return;
      }
      const entry = this.waiting.get(message.id);
      if (!entry) return;
      if (message.progress) {
        if (entry.progress) entry.progress(message.progress);
        return;
      }
      this.waiting.delete(message.id);
      if (message.ok) entry.resolve(message);
      else entry.reject(new Error(message.error.message));
    };
  }

  // Sends a request; resolves with the worker's answer.
  request(message, transfer = [], progress = null) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject, progress});
      this.worker.postMessage({...message, id}, transfer);
    });
  }
}

const player = new Engine((event) => fromPlayer(event));
let renderer = null;  // made on first use: most visits never render a whole song
let sharedLibrary = null;  // the library's instruments, once the engines have them
function theRenderer() {
  if (!renderer) {
    renderer = new Engine();
    if (sharedLibrary) renderer.request({type: 'library', instruments: sharedLibrary});
  }
  return renderer;
}

// The library's instruments to every engine, for `library "NAME"`.
function shareLibrary(instruments) {
  sharedLibrary = instruments;
  handLibrary(instruments);
  player.request({type: 'library', instruments});
  if (renderer) renderer.request({type: 'library', instruments});
}

// ---- state

const state = {
  song: null,  // the description of the song heard (and shown in the status)
  songs: new Map(),  // the descriptions of the songs loaded last, by id
  latest: 0,  // the id of the song loaded last
  position: {order: 0, row: 0, sample: 0, song: null},  // what is heard (song: the revision)
  playing: false,  // the sound output plays (or waits for its lead)
  ended: false,
  heard: false,  // the stream since the last seek or load has sounded
  endings: 0,  // songs heard to their end
  playStart: null,  // where play started: stop goes back there
  loop: {entry: null, song: false},
  muted: new Array(8).fill(false),
  soloed: new Array(8).fill(false),
  audible: new Array(8).fill(true),
  firstSound: null,  // ms from the page's start to its first sound
};

// What the editor works with.
const settings = {editing: true, octave: 4, step: 1, instrument: 1};
const doc = {
  name: 'the shipped song',
  savedText: '',  // as last opened or saved: a text that differs is unsaved
  song: null,  // the song read from the text, when it reads
  error: null,  // why the text does not read, when it does not
  read: null,  // the text last read
  history: new History(),
  shipped: '',
};
const view = {entry: 0, pattern: 0, follow: true};

let audio = null;  // {context, node, analyser}
let levels = null;
let textBox = null;
let grid = null;
let orderList = null;
let instruments = null;
let piano = null;

function errorText(error) {
  return error.line ? `line ${error.line}, column ${error.column}: ${error.message}` : error.message;
}

// A hint that stays until what it asks for is done: done(song) says when.
let hintDone = null;

function say(text, isError = false) {
  hintDone = null;
  const message = $('message');
  message.textContent = text;
  message.classList.toggle('error', isError);
  if (isError) toastUnlessSeen(message, text);
  else hideToast();
}

// ---- sound output

async function startAudio() {
  const context = new AudioContext({sampleRate: SAMPLE_RATE, latencyHint: 'interactive'});
  await context.audioWorklet.addModule('worklet.js');
  const node = new AudioWorkletNode(context, 'vornel-output', {numberOfInputs: 0, outputChannelCount: [1]});
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  analyser.smoothingTimeConstant = 0;
  node.connect(context.destination);
  node.connect(analyser);
  const channel = new MessageChannel();
  node.port.postMessage({type: 'worker', port: channel.port2}, [channel.port2]);
  node.port.onmessage = (event) => fromOutput(event.data);
  audio = {context, node, analyser};
  await player.request({type: 'port', port: channel.port1}, [channel.port1]);
}

const captured = {rows: [], blocks: []};
const heardAt = new Map();  // revision -> when its first row left the output (ms)

function fromOutput(message) {
  if (message.type === 'position' && state.song) {
    state.position = {order: message.order, row: message.row, sample: message.sample, song: message.song};
    if (!heardAt.has(message.song)) heardAt.set(message.song, performance.now());
    if (message.song !== state.song.id && state.songs.has(message.song)) showSong(state.songs.get(message.song));
    showPosition();
  } else if (message.type === 'sounding') {
    state.heard = true;
    if (state.firstSound === null) {
      state.firstSound = performance.now();
      performance.mark('vornel: first sound');
      $('loading').hidden = true;
      console.log(`vornel: first sound ${state.firstSound.toFixed(0)} ms after the page opened`);
    }
  } else if (message.type === 'ended') {
    state.playing = false;
    state.ended = true;
    state.endings += 1;
    // The song that ended may be one an edit has replaced since.
    if (state.songs.has(state.latest)) showSong(state.songs.get(state.latest));
    state.position = {...state.position, sample: state.song.totalSamples};
    showPosition();
    showPlaying();
  } else if (message.type === 'paused') {
    showPlaying();
  } else if (message.type === 'jam-sounding') {
    piano.sounded(message.id, message.frame);
  } else if (message.type === 'captured-row') {
    captured.rows.push(message);
  } else if (message.type === 'captured') {
    captured.blocks.push(message);
  }
}

async function play() {
  if (!state.song) return;
  if (audio.context.state !== 'running') await audio.context.resume();
  if (state.ended) await seek(0, 0);
  if (!state.playing) state.playStart = {order: state.position.order, row: state.position.row};
  state.playing = true;
  audio.node.port.postMessage({type: 'play'});
  showPlaying();
  say('');
}

function pause() {
  state.playing = false;
  audio.node.port.postMessage({type: 'pause'});
  showPlaying();
}

// Stops and goes back to where play started.
async function stop() {
  pause();
  await setLoop(null);
  if (state.playStart) await seek(state.playStart.order, state.playStart.row);
}

async function seek(order, row) {
  say('seeking…');
  const answer = await player.request({type: 'seek', order, row});
  moved(answer.position);
  say('');
}

// Plays from an entry's row; the grid follows.
async function playFrom(order, row) {
  view.follow = true;
  $('follow').checked = true;
  await seek(order, row);
  state.playStart = {order, row};
  if (!state.playing) await play();
  state.playStart = {order, row};
}

// Plays the entry shown over and over (again: back to playing on).
async function playPattern() {
  if (state.loop.entry !== null) {
    await setLoop(null);
    return;
  }
  const entry = view.entry ?? doc.song?.order.indexOf(view.pattern);
  if (entry === undefined || entry < 0) {
    say('This pattern is not in the order list: add an entry that plays it to loop it.');
    return;
  }
  await setLoop(entry);
  await playFrom(entry, 0);
}

async function setLoop(entry) {
  state.loop.entry = entry;
  $('play-pattern').setAttribute('aria-pressed', String(entry !== null));
  await player.request({type: 'loop', entry, song: state.loop.song});
}

// After a seek or a load: the stream starts at `position`.
function moved(position) {
  state.ended = position.ended;
  state.heard = false;
  state.position = {
    order: position.order, row: position.row, sample: position.sample, song: state.song.id,
  };
  showPosition();
  showPlaying();
}

// ---- songs in the player

// Loads a song into the player. position: where to go on (else the
// start); edit: an edited version of the song, which takes over at the
// sample being heard once it has been rendered up to there, the song
// playing on meanwhile.
async function loadSong(source, kind, {position = null, edit = false} = {}) {
  const answer = await player.request({type: edit ? 'edit' : 'load', source, kind, position});
  if (!answer.loaded) return answer;
  state.songs.set(answer.song.id, answer.song);
  state.latest = answer.song.id;
  for (const id of state.songs.keys()) if (id < answer.song.id - 4) state.songs.delete(id);
  if (!answer.chasing) {
    showSong(answer.song);
    moved(answer.position);
  }
  return answer;
}

// Unasked news from the player: an edited song has taken over.
function fromPlayer(event) {
  if (event.type === 'switched' && state.songs.has(event.song)) {
    showSong(state.songs.get(event.song));
    if (event.position.ended) moved(event.position);
  }
}

let editsSent = 0;

// The player takes the text as the song to hear, going on from the sample
// being heard: the edited song takes over there without a gap once it has
// been rendered up to it (from the resume points the edit left alone). An
// order list now too short for the place goes on from its last entry; a
// song heard to its end waits at its start.
async function compileText(text, song) {
  const edit = ++editsSent;
  const endings = state.endings;
  let options = state.ended ? {} : {edit: true, position: {order: state.position.order, row: state.position.row}};
  if (options.position && options.position.order >= song.order.length) {
    options = {position: {order: song.order.length - 1, row: 0}};
  }
  if (state.loop.entry !== null && state.loop.entry >= song.order.length) await setLoop(null);
  const answer = await loadSong(text, 1, options);
  if (edit !== editsSent) return answer;
  if (!answer.loaded) {
    showCompileError(answer.error);
    return answer;
  }
  showCompiled();
  if (state.endings !== endings && !answer.chasing) await seek(0, 0);
  return answer;
}

function kindOf(name) {
  if (/\.txt$/i.test(name)) return 1;
  if (/\.bin$/i.test(name)) return 2;
  return 0;
}

// ---- the song text: every change goes through here

let compileTimer = null;

// Reads the text in the box (when it changed since it was last read).
function readText() {
  if (doc.read === textBox.text || !songTextReady()) return;
  doc.read = textBox.text;
  const song = readSongText(textBox.text);
  if (song.ok) {
    doc.song = song;
    doc.error = null;
    piano.song(lastBlock());
    if (hintDone?.(song)) say('');
    refresh();
  } else {
    doc.error = song.error;
  }
}

// Where the editor stands, kept with each step of the history.
function viewNow() {
  return {entry: view.entry, pattern: view.pattern, cursor: grid ? {...grid.cursor} : null};
}

// A new text for the song: into the text box, read, shown, into the
// history (with `label`), kept, and compiled after `delay` ms (none: not
// compiled, as the caller loads it itself).
function setText(text, {label = null, name = doc.name, delay = GRID_DELAY, coalesce = null} = {}) {
  doc.name = name;
  textBox.text = text;
  readText();
  if (label) doc.history.record({text, name, view: viewNow(), label, coalesce});
  changed(delay);
}

// After any change: storage, the compile after `delay` ms (none: not
// compiled), and (once a frame, as typing brings many changes) the title,
// the undo buttons and the compile state.
function changed(delay) {
  keepSong({text: textBox.text, name: doc.name, savedText: doc.savedText});
  clearTimeout(compileTimer);
  if (delay !== null) compileTimer = setTimeout(compileNow, delay);
  compiling = delay !== null;
  if (!showingChange) {
    showingChange = true;
    requestAnimationFrame(showChange);
  }
}

let compiling = false;
let showingChange = false;

function showChange() {
  showingChange = false;
  const unsaved = textBox.text !== doc.savedText;
  document.title = `${unsaved ? '● ' : ''}${doc.name} — vornel`;
  $('song-name').textContent = doc.name;
  $('unsaved').hidden = !unsaved;
  $('undo').disabled = !doc.history.canUndo() && textBox.text === doc.history.current()?.text;
  $('redo').disabled = !doc.history.canRedo();
  if (compiling) {
    $('compile-state').textContent = '…';
    $('compile-state').className = '';
  }
}

function compileNow() {
  clearTimeout(compileTimer);
  if (!songTextReady()) {
    compileTimer = setTimeout(compileNow, 100);
    return Promise.resolve({loaded: false, error: {message: 'the page is still starting'}});
  }
  compiling = false;
  readText();
  recordTyping();
  if (doc.error) {
    showCompileError(doc.error);
    return Promise.resolve({loaded: false, error: doc.error});
  }
  return compileText(textBox.text, doc.song);
}

// Typing in the text box becomes a step of the history when it pauses (or
// when another change comes first).
function recordTyping() {
  const current = doc.history.current();
  if (current && current.text !== textBox.text) {
    doc.history.record({text: textBox.text, name: doc.name, view: viewNow(), label: 'typing in the song text'});
    changed(null);
  }
}

// An edit from the grid, the order list or the instrument panel: edit(song)
// gives the new text.
function change(label, edit, newView = null, coalesce = null) {
  readText();
  if (!doc.song) return;
  if (doc.error) {
    say(`First mend the song text (${errorText(doc.error)}): the grid shows the text as it last read.`, true);
    return;
  }
  recordTyping();
  const text = edit(doc.song);
  if (text === doc.song.text) return;
  if (newView) Object.assign(view, newView);
  setText(text, {label, coalesce});
}

function undo() {
  readText();
  recordTyping();
  const step = doc.history.undo();
  if (step) restore(step, `undone: ${step.label}`);
}

function redo() {
  const step = doc.history.redo();
  if (step) restore(step, `redone: ${step.label}`);
}

function restore(step, message) {
  doc.name = step.name;
  textBox.text = step.text;
  if (step.view) {
    view.entry = step.view.entry;
    view.pattern = step.view.pattern;
    if (step.view.cursor && grid) grid.cursor = step.view.cursor;
  }
  readText();
  refresh();
  changed(0);
  say(message);
}

function showCompiled() {
  textBox.hideError();
  if ($('message').classList.contains('error')) say('');
  $('compile-state').textContent = '✓ compiled';
  $('compile-state').className = 'good';
  levels.check(textBox.text);
}

function showCompileError(error) {
  if (error.line) textBox.showError(error);
  else say(error.message, true);
  $('compile-state').textContent = '✗ not compiled; the last good song plays';
  $('compile-state').className = 'bad';
}

// ---- opening songs

// Asks before a song with unsaved changes is replaced.
function mayReplace(what) {
  if (textBox.text === doc.savedText) return Promise.resolve(true);
  const dialog = $('confirm');
  $('confirm-text').textContent = `The song has changes that are not saved. ${what} anyway? (Undo brings them back.)`;
  $('confirm-yes').textContent = what;
  return new Promise((resolve) => {
    dialog.onclose = () => resolve(dialog.returnValue === 'yes');
    dialog.returnValue = '';
    dialog.showModal();
  });
}

// A song becomes the one edited, shown and played from its start: a text
// as it is, a block as the engine writes it out. One step of the history.
async function openSong(source, kind, name, {label = `open ${name}`, autoplay = true} = {}) {
  const answer = await loadSong(source, kind);
  // A block comes back as the engine writes it out; a text is taken as it
  // is, also when it has an error (to be mended here).
  let text = answer.text;
  if (text === undefined) {
    const isText = typeof source === 'string' || kind === 1 || answer.error?.line > 0;
    if (!answer.loaded && !isText) return answer;
    text = typeof source === 'string' ? source : new TextDecoder().decode(source);
  }
  recordTyping();
  doc.savedText = text;
  view.entry = 0;
  // The pattern loop was the old song's.
  if (state.loop.entry !== null) await setLoop(null);
  setText(text, {label, name, delay: null});
  if (answer.loaded) {
    showCompiled();
    if (autoplay) await play();
  } else {
    showCompileError(answer.error);
  }
  return answer;
}

// A file opened or dropped: one that is no song is refused before the
// song it would replace is asked about.
async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (songTextReady() && (foreignKind(bytes) === 'a MIDI file' || /\.midi?$/i.test(file.name))) {
    await openMidi(file.name, bytes);
    return;
  }
  const problem = songTextReady() ? fileProblem(file.name, bytes, kindOf(file.name)) : null;
  if (problem) {
    say(problem, true);
    return;
  }
  if (!(await mayReplace(`Open ${file.name}`))) return;
  const answer = await openSong(bytes, kindOf(file.name), file.name);
  if (!answer.loaded) say(`${file.name}: ${errorText(answer.error)}`, true);
}

// A MIDI file is made into a song text as `vornel import` makes it, which
// opens as a text does (one step of the history); the line of what was
// kept says what the song could not hold.
async function openMidi(name, bytes) {
  const imported = importMidi(bytes, name);
  if (!imported.ok) {
    say(`${name}: ${imported.error}`, true);
    return;
  }
  if (!(await mayReplace(`Open ${name}`))) return;
  const answer = await openSong(imported.text, 1, `${name.replace(/\.midi?$/i, '')}.txt`);
  if (!answer.loaded) {
    say(`${name}: ${errorText(answer.error)}`, true);
    return;
  }
  const warnings = imported.warnings.length > 0 ? `; ${imported.warnings.join('; ')}` : '';
  say(`${name}: ${imported.summary}${warnings}`);
}

// An example song of the library, its library instruments written out.
async function openExample(name) {
  if (!(await mayReplace(`Open ${name}`))) return;
  let text;
  try {
    text = await exampleSong(name);
  } catch (error) {
    say(`${name}: ${error.message}`, true);
    return;
  }
  const answer = await openSong(text, 1, `${name}.txt`);
  if (!answer.loaded) say(`${name}: ${errorText(answer.error)}`, true);
}

// The library's example songs to open and instruments to add.
async function showLibrary() {
  const index = await libraryIndex();
  for (const {name, description} of index.songs) {
    const option = new Option(name, name);
    option.title = description;
    $('example').append(option);
  }
  instruments.library(index.instruments, instrumentTree);
}

async function newSong() {
  if (!(await mayReplace('Start a new song'))) return;
  pause();
  await openSong(NEW_SONG, 1, 'untitled', {label: 'new song', autoplay: false});
  say('A new song: add an instrument in the instrument panel, then click a cell and play.');
  hintDone = (song) => song.instruments.length > 0;
}

async function shippedSong() {
  if (!(await mayReplace('Go back to the shipped song'))) return;
  await openSong(doc.shipped, 1, 'the shipped song', {label: 'the shipped song', autoplay: false});
}

// ---- saving

function download(name, parts, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(parts, {type}));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The file name a song goes by, without its extension.
function fileBase() {
  if (doc.name === 'the shipped song') return 'song';
  return doc.name.replace(/\.(txt|bin|wav|mid|midi)$/i, '') || 'untitled';
}

// Downloads the song as text and as a song block; the song is then saved.
function save() {
  const text = textBox.text;
  const base = fileBase();
  download(`${base}.txt`, [text], 'text/plain');
  const compiled = songBlock(text);
  if (compiled.block) download(`${base}.bin`, [compiled.block], 'application/octet-stream');
  doc.savedText = text;
  doc.name = `${base}.txt`;
  changed(null);
  say(compiled.block ? `saved ${base}.txt and ${base}.bin` : `saved ${base}.txt; no song block: ${compiled.error}`,
      !compiled.block);
}

// Downloads the song as a MIDI file (`vornel export --midi`).
function saveMidi() {
  const base = fileBase();
  const midi = midiFile(textBox.text);
  if (!midi.bytes) {
    say(`no MIDI file: ${midi.error}`, true);
    return;
  }
  download(`${base}.mid`, [midi.bytes], 'audio/midi');
  say(`saved ${base}.mid`);
}

// ---- channels

async function changeChannel(channel, change) {
  if ('muted' in change) state.muted[channel] = change.muted;
  if ('soloed' in change) state.soloed[channel] = change.soloed;
  // Before the stream sounds, exact; while it plays, a short fade.
  const answer = await player.request({type: 'channel', channel, ...change, exact: !state.heard});
  state.audible = answer.audible;
  showChannels();
}

// ---- WAV export

async function exportWav() {
  if (doc.error || !doc.song) {
    say('The song text does not read: mend it first.', true);
    return;
  }
  const button = $('export');
  button.disabled = true;
  const silent = state.audible.some((audible) => !audible);
  try {
    const answer = await theRenderer().request(
      {type: 'render', source: textBox.text, kind: 1, audible: state.audible}, [],
      (progress) => say(`rendering: order entry ${progress.order} of ${progress.of}`));
    if (!answer.loaded) throw new Error(errorText(answer.error));
    const name = `${fileBase()}.wav`;
    // The samples are little-endian, as on every machine that runs browsers.
    download(name, [answer.wavHeader, answer.samples], 'audio/wav');
    say(`${name}: ${formatTime(answer.samples.length)}` + (silent ? ', without the muted channels' : ''));
  } catch (error) {
    say(`export failed: ${error.message}`, true);
  } finally {
    button.disabled = false;
  }
}

// ---- drawing

function formatTime(samples) {
  const tenths = Math.floor(samples / (SAMPLE_RATE / 10));
  const seconds = Math.floor(tenths / 10);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}.${tenths % 10}`;
}

const two = (n) => String(n).padStart(2, '0');

function showSong(song) {
  state.song = song;
  $('total').textContent = formatTime(song.totalSamples);
  showPosition();
}

// The status shows the song heard; the grid follows it when asked to.
function showPosition() {
  const song = state.song;
  if (!song) return;
  const {order, row, sample} = state.position;
  const entry = Math.min(order, song.order.length - 1);
  const pattern = song.order[entry];
  if (!song.patterns[pattern]) return;
  $('order').textContent = `${two(entry)}/${two(song.order.length - 1)}`;
  $('pattern').textContent = two(pattern);
  $('row').textContent = `${two(row)}/${two(song.patterns[pattern].length - 1)}`;
  $('time').textContent = formatTime(sample);
  if (!doc.song || !grid) return;
  if (view.follow && state.playing && view.entry !== entry && entry < doc.song.order.length) {
    view.entry = entry;
    view.pattern = doc.song.order[entry];
    refresh();
  }
  const shown = view.entry !== null ? view.entry === entry : view.pattern === pattern;
  grid.showPlaying(shown ? row : -1, view.follow && state.playing);
  orderList.showPlaying(entry);
}

// Shows the song read from the text: the grid, the order list, the
// instruments.
function refresh() {
  const song = doc.song;
  if (!song) return;
  if (view.entry !== null && view.entry >= song.order.length) view.entry = song.order.length - 1;
  if (view.entry !== null) view.pattern = song.order[view.entry];
  if (!song.patterns[view.pattern]) view.pattern = 0;
  if (song.patterns.length) grid.show(song, view.pattern);
  const playing = state.song ? Math.min(state.position.order, state.song.order.length - 1) : -1;
  orderList.show(song, view, playing);
  instruments.show(song);
  showInstrument();
}

// Shows an entry or a pattern in the grid, chosen by the person (the grid
// stops following the song).
function showView(next, chosen) {
  Object.assign(view, next);
  if (chosen && state.playing) {
    view.follow = false;
    $('follow').checked = false;
  }
  refresh();
  showPosition();
}

function showInstrument() {
  const instrument = doc.song?.instruments[settings.instrument - 1];
  $('current-instrument').textContent = instrument ? `${two(settings.instrument)} ${instrument.name}`.trim() : '--';
}

function showPlaying() {
  $('play-icon').setAttribute('d', state.playing ? 'M3 2h4v12H3zM9 2h4v12H9z' : 'M4 2v12l10-6z');
  $('play').title = state.playing ? 'Pause (space)' : 'Play (space)';
}

function showChannels() {
  const header = $('channels');
  if (!header.children.length) {
    header.append(Object.assign(document.createElement('span'), {textContent: 'row'}));
    header.firstChild.setAttribute('role', 'columnheader');
    for (let channel = 0; channel < 8; channel++) {
      const box = document.createElement('div');
      box.className = 'channel';
      box.setAttribute('role', 'columnheader');
      const name = Object.assign(document.createElement('span'), {className: 'name', textContent: `ch ${channel + 1}`});
      const mute = Object.assign(document.createElement('button'), {textContent: 'M', title: `Mute channel ${channel + 1}`});
      const solo = Object.assign(document.createElement('button'), {textContent: 'S', title: `Solo channel ${channel + 1}`});
      mute.dataset.role = 'mute';
      solo.dataset.role = 'solo';
      mute.setAttribute('aria-label', `Mute channel ${channel + 1}`);
      solo.setAttribute('aria-label', `Solo channel ${channel + 1}`);
      mute.onclick = () => changeChannel(channel, {muted: !state.muted[channel]});
      solo.onclick = () => changeChannel(channel, {soloed: !state.soloed[channel]});
      box.append(name, mute, solo);
      header.append(box);
    }
  }
  for (let channel = 0; channel < 8; channel++) {
    const box = header.children[channel + 1];
    box.classList.toggle('silent', !state.audible[channel]);
    const mute = box.querySelector('[data-role=mute]');
    mute.classList.toggle('on', state.muted[channel]);
    mute.setAttribute('aria-pressed', String(state.muted[channel]));
    // Muted and soloed: the solo wins, and the channel plays.
    const overruled = state.muted[channel] && state.soloed[channel];
    mute.classList.toggle('overruled', overruled);
    mute.title = overruled ? `Channel ${channel + 1} is muted, but its solo wins: it plays`
      : `Mute channel ${channel + 1}`;
    const solo = box.querySelector('[data-role=solo]');
    solo.classList.toggle('on', state.soloed[channel]);
    solo.setAttribute('aria-pressed', String(state.soloed[channel]));
  }
}

// The scope (what sounds now) and a spectrogram scrolling to the left,
// frequencies on a logarithmic scale from 40 Hz to 16 kHz.
function drawViews() {
  requestAnimationFrame(drawViews);
  if (!audio) return;
  const scope = $('scope');
  const analyser = audio.analyser;
  fitCanvas(scope);
  const g = scope.getContext('2d');
  const wave = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(wave);
  g.fillStyle = '#1e2129';
  g.fillRect(0, 0, scope.width, scope.height);
  g.strokeStyle = '#6fc3a8';
  g.lineWidth = 1.5;
  g.beginPath();
  for (let x = 0; x < scope.width; x++) {
    const value = wave[Math.floor(x / scope.width * wave.length)];
    const y = (0.5 - value / 2) * scope.height;
    if (x === 0) g.moveTo(x, y); else g.lineTo(x, y);
  }
  g.stroke();

  if (!state.playing) return;
  const spectrogram = $('spectrogram');
  fitCanvas(spectrogram);
  const s = spectrogram.getContext('2d');
  const bins = new Uint8Array(analyser.frequencyBinCount);
  analyser.getByteFrequencyData(bins);
  const height = spectrogram.height;
  s.drawImage(spectrogram, -2, 0);
  const binHz = audio.context.sampleRate / analyser.fftSize;
  for (let y = 0; y < height; y++) {
    const hz = 40 * Math.pow(16000 / 40, 1 - y / height);
    const level = bins[Math.min(bins.length - 1, Math.round(hz / binHz))] / 255;
    s.fillStyle = `hsl(${200 - 160 * level}, 70%, ${8 + 60 * level}%)`;
    s.fillRect(spectrogram.width - 2, y, 2, 1);
  }
}

function fitCanvas(canvas) {
  const width = Math.round(canvas.clientWidth);
  if (width > 0 && canvas.width !== width) canvas.width = width;
}

// ---- keys and wiring

function setEditing(on) {
  settings.editing = on;
  $('editing').setAttribute('aria-pressed', String(on));
  $('editing').textContent = on ? '✎ writing' : '♪ playing only';
  document.body.classList.toggle('playing-only', !on);
}

function setOctave(octave) {
  settings.octave = Math.max(0, Math.min(9, octave));
  $('octave').textContent = settings.octave;
}

// Fields keep their own keys (space ticks a box, arrows move a slider).
const typingInto = (target) => target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
  target instanceof HTMLInputElement;

// Keys anywhere but in text fields: play and pause, undo and redo, the
// order entries, editing on and off, the octave, the instrument.
function pageKey(event) {
  const command = event.ctrlKey || event.metaKey;
  if (command && !event.altKey && (event.code === 'KeyZ' || event.code === 'KeyY')) {
    if (typingInto(event.target) && event.target !== $('editor')) return;
    event.preventDefault();
    if (event.code === 'KeyY' || event.shiftKey) redo();
    else undo();
    return;
  }
  if (typingInto(event.target) || command || event.altKey) return;
  if (event.key === ' ') {
    event.preventDefault();
    $('play').click();
  } else if (event.key === 'Escape') {
    setEditing(!settings.editing);
  } else if (event.key === 'ArrowLeft') {
    $('previous').click();
  } else if (event.key === 'ArrowRight') {
    $('next').click();
  } else if (event.code === 'NumpadDivide') {
    setOctave(settings.octave - 1);
  } else if (event.code === 'NumpadMultiply') {
    setOctave(settings.octave + 1);
  } else if (event.code === 'BracketLeft' || event.code === 'NumpadSubtract') {
    instruments.step(-1);
  } else if (event.code === 'BracketRight' || event.code === 'NumpadAdd') {
    instruments.step(1);
  } else if (event.key === 'Enter' && grid.active()) {
    if (event.shiftKey) playPattern();
    else playFrom(view.entry ?? 0, grid.cursor.row);
  }
}

// The piano hears every key first (but those typed into fields, and the
// digits and letters of the grid's number and effect columns).
function pianoKey(event) {
  if (typingInto(event.target) || event.ctrlKey || event.metaKey || event.altKey) return;
  if (grid.active() && grid.cursor.column > 0) return;
  if (audio && audio.context.state !== 'running') audio.context.resume();
  piano.keyDown(event);
}

// Keys in the text box: undo and redo are the page's, Ctrl+Enter plays and
// pauses, Escape leaves the box for the grid.
function textKey(event) {
  const command = event.ctrlKey || event.metaKey;
  if (command && event.key === 'Enter') {
    $('play').click();
    return true;
  }
  if (event.key === 'Escape') {
    grid.focusCursor();
    return true;
  }
  return false;
}

function hear(note, ms) {
  if (audio && audio.context.state !== 'running') audio.context.resume();
  piano.down('hear', note);
  setTimeout(() => piano.up('hear'), ms);
}

function wire() {
  levels = new LevelCheck((text) => theRenderer().request({type: 'measure', source: text}));
  piano = new Piano({settings, onMidiNote: (note) => { if (grid.active()) grid.enterNote(note); }});
  // Typing is read (and compiled) when it pauses.
  textBox = new TextBox({
    onTyped: () => changed(EDIT_DELAY),
    onKey: textKey,
  });
  grid = new Grid({
    settings,
    onEdit: (cells, label) => change(label, (song) => edits.setCells(song, view.pattern, cells)),
    onRowClick: (row) => {
      if (view.entry !== null && state.loop.entry === null) seek(view.entry, row);
    },
  });
  orderList = new OrderList({
    show: showView,
    play: (entry) => playFrom(entry, 0),
    change: (label, edit, newView) => change(label, edit, newView),
  });
  instruments = new InstrumentPanel({
    settings,
    change: (label, edit, newView, coalesce) => change(label, edit, newView, coalesce),
    chosen: showInstrument,
    hear,
    failed: (error) => say(error.message, true),
  });

  $('play').onclick = () => (state.playing ? pause() : play());
  $('stop').onclick = stop;
  $('previous').onclick = () => seek(Math.max(0, state.position.order - 1), 0);
  $('next').onclick = () => { if (!state.ended) seek(state.position.order + 1, 0); };
  $('play-row').onclick = () => playFrom(view.entry ?? 0, grid.cursor.row);
  $('play-pattern').onclick = playPattern;
  $('loop-song').onchange = (event) => {
    state.loop.song = event.target.checked;
    setLoop(state.loop.entry);
  };
  $('follow').onchange = (event) => {
    view.follow = event.target.checked;
    showPosition();
  };
  $('editing').onclick = () => setEditing(!settings.editing);
  $('octave-down').onclick = () => setOctave(settings.octave - 1);
  $('octave-up').onclick = () => setOctave(settings.octave + 1);
  $('step').onchange = (event) => {
    const step = Number(event.target.value);
    if (event.target.value !== '' && Number.isInteger(step) && step >= 0 && step <= 64) {
      settings.step = step;
      return;
    }
    noteField(event.target, `step: 0 to 64; ${event.target.value || 'nothing'} was not taken, it stays ${settings.step}.`);
    event.target.value = settings.step;
  };
  $('undo').onclick = undo;
  $('redo').onclick = redo;
  $('new').onclick = newSong;
  $('shipped').onclick = shippedSong;
  $('save').onclick = save;
  $('save-midi').onclick = saveMidi;
  $('file').onchange = (event) => { if (event.target.files[0]) openFile(event.target.files[0]); event.target.value = ''; };
  $('export').onclick = exportWav;
  $('example').onchange = (event) => {
    const name = event.target.value;
    event.target.value = '';
    if (name) openExample(name);
  };
  document.addEventListener('keydown', pianoKey, true);
  document.addEventListener('keyup', (event) => piano.keyUp(event), true);
  addEventListener('blur', () => piano.releaseAll());
  document.addEventListener('keydown', pageKey);
  document.addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dropping'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
  showChannels();
  showPlaying();
  setEditing(true);
  requestAnimationFrame(drawViews);
}

// ---- for scripts and tests

function asSource(bytesOrText) {
  if (typeof bytesOrText === 'string') return bytesOrText;
  if (bytesOrText instanceof ArrayBuffer) return new Uint8Array(bytesOrText);
  return new Uint8Array(bytesOrText.buffer, bytesOrText.byteOffset, bytesOrText.byteLength);
}

// Channels as people count them, 1 to 8.
function channelIndex(channel) {
  if (!Number.isInteger(channel) || channel < 1 || channel > 8) throw new RangeError(`channels are 1 to 8, not ${channel}`);
  return channel - 1;
}

window.vornel = {
  // The whole song's samples, as `vornel render` gives them.
  async render(bytes) {
    const answer = await theRenderer().request({type: 'render', source: asSource(bytes), kind: 0});
    if (!answer.loaded) throw new Error(errorText(answer.error));
    window.vornel.lastRender = {milliseconds: answer.milliseconds, samples: answer.samples.length};
    return answer.samples;
  },
  // Loads a song block or text, shown in the editor, ready to play from
  // its start (one step of the undo history).
  async load(bytesOrText) {
    const source = asSource(bytesOrText);
    const answer = await openSong(source, 0, typeof source === 'string' ? 'song text' : 'song block',
                                  {autoplay: false});
    if (!answer.loaded) throw new Error(errorText(answer.error));
    return state.song;
  },
  // The song text as it stands in the text box.
  text: () => textBox.text,
  // A new song text, applied as the editor applies an edit after its
  // typing pause: the song goes on from where it is. Resolves with the
  // revision that will be heard.
  async edit(text) {
    recordTyping();
    setText(text, {label: 'edit', delay: null});
    const answer = await compileNow();
    if (!answer.loaded) throw new Error(errorText(answer.error));
    return {revision: answer.song.id};
  },
  undo: async () => undo(),
  redo: async () => redo(),
  play,
  pause: async () => pause(),
  stop,
  seek,
  mute: (channel, muted = true) => changeChannel(channelIndex(channel), {muted}),
  solo: (channel, soloed = true) => changeChannel(channelIndex(channel), {soloed}),
  // revision: which version of the song is heard (a new one with each
  // accepted edit or song loaded).
  position: () => ({
    order: state.position.order, row: state.position.row,
    seconds: state.position.sample / SAMPLE_RATE, playing: state.playing, revision: state.position.song,
  }),
  // What leaves the sound output from now on (tests), until capture(false):
  // the song's rows and the output's blocks, into `captured`.
  capture(on = true) {
    if (on) {
      captured.rows.length = 0;
      captured.blocks.length = 0;
    }
    audio.node.port.postMessage({type: 'capture', on});
  },
  captured,
  // The sound output's port (tests listen to its reports).
  outputPort: () => audio.node.port,
  // ms from each piano key to its first sound leaving the output, and the
  // latency the audio context reports after it.
  keyToSound: () => ({times: [...piano.times], outputLatency: audio.context.outputLatency,
                      baseLatency: audio.context.baseLatency}),
  // When the revision's first row left the sound output (ms, as
  // performance.now() counts), or null.
  heardAt: (revision) => heardAt.get(revision) ?? null,
  firstSound: () => state.firstSound,
  ready: null,
};

// The song kept in this browser comes back; else the shipped song plays as
// soon as the page is ready, where the browser lets a page start sound by
// itself (elsewhere the play button starts it). The editor's own reader of
// the text and the piano start after that: the first sound waits for
// neither, and while they start (and take the cores for a while) the
// player renders further ahead of the sound.
async function start() {
  wire();
  doc.shipped = await fetch('song.txt').then((response) => response.text());
  const kept = restoreSong();
  const text = kept ? kept.text : doc.shipped;
  doc.name = kept ? kept.name : 'the shipped song';
  doc.savedText = kept ? kept.savedText : doc.shipped;
  textBox.text = text;
  changed(null);
  // A song that takes instruments from the library waits for it.
  if (/\blibrary\s+"/.test(text)) player.request({type: 'library', instruments: await libraryInstruments()});
  // The song loads while the sound output starts.
  const loading = loadSong(text, 1);
  await startAudio();
  performance.mark('vornel: sound output ready');
  const answer = await loading;
  performance.mark('vornel: song loaded');
  if (!answer.loaded) {
    showCompileError(answer.error);
    $('loading').hidden = true;
  } else if (kept) {
    showCompiled();
    say(`${kept.fromAnotherTab ? 'The newest song kept in this browser is back (each tab keeps its own).'
      : 'Your song was kept in this browser.'} “Shipped song” goes back to the song the page ships with.`);
    $('loading').hidden = true;
  } else if (audio.context.state === 'running') {
    showCompiled();
    await play();
  } else {
    showCompiled();
    $('loading').hidden = true;
    say('Press play (or space) to listen.');
  }

  await player.request({type: 'lead', samples: STARTING_LEAD});
  await startSongText();
  shareLibrary(await libraryInstruments());
  readText();
  await showLibrary();
  doc.history.reset({text, name: doc.name, view: viewNow(), label: 'the start'});
  changed(null);
  const pianoStarted = piano.start(audio.node);
  piano.startMidi();
  pianoStarted.then(() => {
    player.request({type: 'lead', samples: 0});
    levels.start();
  });
}

window.vornel.ready = start().catch((error) => say(`vornel could not start: ${error.message}`, true));
