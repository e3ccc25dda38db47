// The page: plays a song through an AudioWorklet (worklet.js) fed row by
// row by the engine in a worker (engine.js), shows where it is, lets the
// listener mute and solo channels and jump between order entries, compiles
// the song text as it is edited, and exports WAV files. window.vornel offers
// the same to scripts and tests.

'use strict';

const SAMPLE_RATE = 44100;
const EDIT_DELAY = 350;  // ms of quiet typing before the text is compiled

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
function theRenderer() {
  if (!renderer) renderer = new Engine();
  return renderer;
}

// ---- state

const state = {
  song: null,  // the description of the song heard (and shown)
  songs: new Map(),  // the descriptions of the songs loaded last, by id
  source: null,  // what the song loaded last was loaded from: {source, kind, name}
  position: {order: 0, row: 0, sample: 0, song: null},  // what is heard
  playing: false,  // the sound output plays (or waits for its lead)
  ended: false,
  heard: false,  // the stream since the last seek or load has sounded
  muted: new Array(8).fill(false),
  soloed: new Array(8).fill(false),
  audible: new Array(8).fill(true),
  firstSound: null,  // ms from the page's start to its first sound
};

let audio = null;  // {context, node, analyser}

function errorText(error) {
  return error.line ? `line ${error.line}, column ${error.column}: ${error.message}` : error.message;
}

function say(text, isError = false) {
  const message = $('message');
  message.textContent = text;
  message.classList.toggle('error', isError);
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

function fromOutput(message) {
  if (message.type === 'position' && state.song) {
    state.position = {order: message.order, row: message.row, sample: message.sample, song: message.song};
    if (message.song !== state.song.id && state.songs.has(message.song)) showSong(state.songs.get(message.song));
    showPosition();
  } else if (message.type === 'sounding') {
    state.heard = true;
    if (state.firstSound === null) {
      state.firstSound = performance.now();
      performance.mark('vornel: first sound');
      console.log(`vornel: first sound ${state.firstSound.toFixed(0)} ms after the page opened`);
    }
  } else if (message.type === 'ended') {
    state.playing = false;
    state.ended = true;
    state.position = {...state.position, sample: state.song.totalSamples};
    showPosition();
    showPlaying();
  } else if (message.type === 'paused') {
    showPlaying();
  }
}

async function play() {
  if (!state.song) return;
  if (audio.context.state !== 'running') await audio.context.resume();
  if (state.ended) await seek(0, 0);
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

async function seek(order, row) {
  say('seeking…');
  const answer = await player.request({type: 'seek', order, row});
  moved(answer.position);
  say('');
}

// After a seek or a load: the stream starts at `position`.
function moved(position) {
  state.ended = position.ended;
  state.heard = false;
  state.position = {
    order: position.order, row: position.row, sample: sampleAt(position.order, position.row), song: state.song.id,
  };
  showPosition();
  showPlaying();
}

function sampleAt(order, row) {
  const song = state.song;
  let rows = row;
  for (let entry = 0; entry < Math.min(order, song.order.length); entry++) rows += song.patterns[song.order[entry]].length;
  return Math.min(rows * song.samplesPerRow, song.totalSamples);
}

// ---- songs

// Loads a song into the player. position: where to go on (else the
// start); edit: an edited version of the song, which takes over at the
// sample being heard once it has been rendered up to there, the song
// playing on meanwhile.
async function loadSong(source, kind, name, {position = null, edit = false} = {}) {
  const answer = await player.request({type: edit ? 'edit' : 'load', source, kind, position});
  if (!answer.loaded) return answer;
  state.songs.set(answer.song.id, answer.song);
  for (const id of state.songs.keys()) if (id < answer.song.id - 4) state.songs.delete(id);
  state.source = {source, kind, name};
  $('song-name').textContent = name;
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

function kindOf(name) {
  if (/\.txt$/i.test(name)) return 1;
  if (/\.bin$/i.test(name)) return 2;
  return 0;
}

// A file opened or dropped: its text goes into the editor, and it plays
// from the start.
async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const answer = await loadSong(bytes, kindOf(file.name), file.name);
  if (!answer.loaded) {
    if (kindOf(file.name) !== 2 && answer.error.line) {
      setEditorText(new TextDecoder().decode(bytes));
      showCompileError(answer.error);
    }
    say(`${file.name}: ${errorText(answer.error)}`, true);
    return;
  }
  showLoadedText(answer, bytes);
  await play();
}

// ---- the editor

let editTimer = null;
let editsSent = 0;

function setEditorText(text) {
  $('editor').value = text;
  clearTimeout(editTimer);
}

// A song loaded from `source` goes into the editor as text: a block as the
// engine wrote it out, a text as it is.
function showLoadedText(answer, source) {
  setEditorText(answer.text ?? (typeof source === 'string' ? source : new TextDecoder().decode(source)));
  showCompiled();
}

function edited() {
  clearTimeout(editTimer);
  $('compile-state').textContent = '…';
  $('compile-state').className = '';
  editTimer = setTimeout(compileEdit, EDIT_DELAY);
}

// Compiles the text; the new song goes on from the sample being heard,
// without a gap (after the song's end, from its start).
async function compileEdit() {
  const text = $('editor').value;
  const edit = ++editsSent;
  const position = {order: state.position.order, row: state.position.row};
  const answer = await loadSong(text, 1, state.source ? state.source.name : 'song text',
                                state.ended ? {} : {edit: true, position});
  if (edit !== editsSent) return answer;  // a later edit is on its way
  if (answer.loaded) showCompiled();
  else showCompileError(answer.error);
  return answer;
}

function showCompiled() {
  $('error').hidden = true;
  $('compile-state').textContent = '✓ compiled';
  $('compile-state').className = 'good';
}

function showCompileError(error) {
  const box = $('error');
  box.hidden = false;
  box.textContent = errorText(error);
  box.dataset.line = error.line;
  box.dataset.column = error.column;
  $('compile-state').textContent = '✗ not compiled; the last good song plays';
  $('compile-state').className = 'bad';
}

// Puts the cursor where the error is.
function goToError() {
  const box = $('error');
  const line = Number(box.dataset.line);
  const column = Number(box.dataset.column);
  if (!line) return;
  const editor = $('editor');
  const lines = editor.value.split('\n');
  let offset = 0;
  for (let i = 0; i < line - 1 && i < lines.length; i++) offset += lines[i].length + 1;
  offset += column - 1;
  editor.focus();
  editor.setSelectionRange(offset, offset + 1);
  const lineHeight = parseFloat(getComputedStyle(editor).lineHeight) || 17;
  editor.scrollTop = Math.max(0, (line - 5) * lineHeight);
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
  if (!state.source) return;
  const button = $('export');
  button.disabled = true;
  const silent = state.audible.some((audible) => !audible);
  try {
    const answer = await theRenderer().request(
      {type: 'render', source: state.source.source, kind: state.source.kind, audible: state.audible}, [],
      (progress) => say(`rendering: order entry ${progress.order} of ${progress.of}`));
    const name = state.source.name.replace(/\.(txt|bin)$/i, '') + '.wav';
    const link = document.createElement('a');
    // The samples are little-endian, as on every machine that runs browsers.
    link.href = URL.createObjectURL(new Blob([answer.wavHeader, answer.samples], {type: 'audio/wav'}));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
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

let shownPattern = -1;
let shownRow = -1;

function showSong(song) {
  state.song = song;
  shownPattern = -1;
  $('total').textContent = formatTime(song.totalSamples);
  showPosition();
}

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
  if (pattern !== shownPattern) showPattern(pattern);
  if (row !== shownRow) showRow(row);
}

function showPattern(index) {
  const view = $('pattern-view');
  view.textContent = '';
  const rows = state.song.patterns[index];
  const fragment = document.createDocumentFragment();
  rows.forEach((cells, row) => {
    const line = document.createElement('div');
    line.className = 'pattern-row';
    const number = document.createElement('span');
    number.className = 'number';
    number.textContent = two(row);
    line.append(number);
    for (const cell of cells) {
      const span = document.createElement('span');
      span.textContent = cell;
      if (cell !== '... .. ... ...') span.className = 'used';
      line.append(span);
    }
    fragment.append(line);
  });
  view.append(fragment);
  shownPattern = index;
  shownRow = -1;
}

function showRow(row) {
  const view = $('pattern-view');
  const previous = view.children[shownRow];
  if (previous) previous.classList.remove('current');
  const line = view.children[row];
  if (line) {
    line.classList.add('current');
    view.scrollTop = line.offsetTop - view.clientHeight / 2 + line.offsetHeight / 2;
  }
  shownRow = row;
}

function showPlaying() {
  $('play-icon').setAttribute('d', state.playing ? 'M3 2h4v12H3zM9 2h4v12H9z' : 'M4 2v12l10-6z');
  $('play').title = state.playing ? 'Pause (space)' : 'Play (space)';
}

function showChannels() {
  const header = $('channels');
  if (!header.children.length) {
    header.append(Object.assign(document.createElement('span'), {textContent: 'row'}));
    for (let channel = 0; channel < 8; channel++) {
      const box = document.createElement('div');
      box.className = 'channel';
      const name = Object.assign(document.createElement('span'), {className: 'name', textContent: `ch ${channel + 1}`});
      const mute = Object.assign(document.createElement('button'), {textContent: 'M', title: `Mute channel ${channel + 1}`});
      const solo = Object.assign(document.createElement('button'), {textContent: 'S', title: `Solo channel ${channel + 1}`});
      mute.dataset.role = 'mute';
      solo.dataset.role = 'solo';
      mute.onclick = () => changeChannel(channel, {muted: !state.muted[channel]});
      solo.onclick = () => changeChannel(channel, {soloed: !state.soloed[channel]});
      box.append(name, mute, solo);
      header.append(box);
    }
  }
  for (let channel = 0; channel < 8; channel++) {
    const box = header.children[channel + 1];
    box.classList.toggle('silent', !state.audible[channel]);
    box.querySelector('[data-role=mute]').classList.toggle('on', state.muted[channel]);
    box.querySelector('[data-role=solo]').classList.toggle('on', state.soloed[channel]);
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

// ---- wiring

function wire() {
  $('play').onclick = () => (state.playing ? pause() : play());
  $('previous').onclick = () => seek(Math.max(0, state.position.order - 1), 0);
  $('next').onclick = () => { if (!state.ended) seek(state.position.order + 1, 0); };
  $('file').onchange = (event) => { if (event.target.files[0]) openFile(event.target.files[0]); event.target.value = ''; };
  $('export').onclick = exportWav;
  $('editor').addEventListener('input', edited);
  $('error').onclick = goToError;
  document.addEventListener('keydown', (event) => {
    if (event.target === $('editor') || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === ' ') { event.preventDefault(); $('play').click(); }
    if (event.key === 'ArrowLeft') $('previous').click();
    if (event.key === 'ArrowRight') $('next').click();
  });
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
  requestAnimationFrame(drawViews);
}

// ---- for scripts and tests

function asSource(bytesOrText) {
  if (typeof bytesOrText === 'string') return bytesOrText;
  if (bytesOrText instanceof ArrayBuffer) return new Uint8Array(bytesOrText);
  return new Uint8Array(bytesOrText.buffer, bytesOrText.byteOffset, bytesOrText.byteLength);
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
  // its start.
  async load(bytesOrText) {
    const source = asSource(bytesOrText);
    const answer = await loadSong(source, 0, typeof source === 'string' ? 'song text' : 'song block');
    if (!answer.loaded) throw new Error(errorText(answer.error));
    showLoadedText(answer, source);
    return state.song;
  },
  play,
  pause: async () => pause(),
  seek,
  // A new song text, as the editor takes it after its typing pause: heard
  // from the current position on. Resolves with the revision that will be
  // heard (see position()).
  async edit(text) {
    setEditorText(text);
    const answer = await compileEdit();
    if (!answer.loaded) throw new Error(errorText(answer.error));
    return {revision: answer.song.id};
  },
  mute: (channel, muted = true) => changeChannel(channel, {muted}),
  solo: (channel, soloed = true) => changeChannel(channel, {soloed}),
  // revision: which version of the song is heard (a new one with each
  // accepted edit or song loaded).
  position: () => ({
    order: state.position.order, row: state.position.row,
    seconds: state.position.sample / SAMPLE_RATE, playing: state.playing, revision: state.position.song,
  }),
  firstSound: () => state.firstSound,
  ready: null,
};

// The shipped song plays as soon as the page is ready, where the browser
// lets a page start sound by itself; elsewhere the play button starts it.
async function start() {
  wire();
  // The song loads while the sound output starts.
  const text = await fetch('song.txt').then((response) => response.text());
  const loading = loadSong(text, 1, 'the shipped song');
  await startAudio();
  performance.mark('vornel: sound output ready');
  const answer = await loading;
  performance.mark('vornel: shipped song loaded');
  if (!answer.loaded) {
    say(`the shipped song: ${errorText(answer.error)}`, true);
    return;
  }
  showLoadedText(answer, text);
  if (audio.context.state === 'running') await play();
  else say('Press play (or space) to listen.');
}

window.vornel.ready = start().catch((error) => say(`vornel could not start: ${error.message}`, true));
