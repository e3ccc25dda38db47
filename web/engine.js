// The engine in a worker: the WebAssembly build of vornel (vornel.js and
// vornel.wasm) behind messages from the page. The page runs two of these
// workers: the player, which renders the song row by row a short way ahead
// of the sound output (worklet.js) and sends it the rows through a port of
// its own; and the renderer, which renders whole songs (window.vornel.render
// and the WAV export). Each WebAssembly instance has its own noise
// generator, so that no rendering changes another's samples.
//
// Every request carries an id; the answer carries the same id. The player
// also tells the page, unasked, when an edited song takes over ('switched').

importScripts('vornel.js');

const AHEAD = 13230;  // samples rendered ahead of the sound (0.3 s)
const RENDER_SLICE = 64;  // rows rendered between progress reports
const CHASE_SLICE = 4;  // rows an edited song renders silently at a time

// The instance that plays (or renders), and a spare made when first needed,
// in which an edited song catches up with the playing one.
let engine = null;
let spare = null;
let pending = createVornel().then((module) => { engine = module; });

onmessage = (event) => {
  // One request at a time, in order, once the engine is there.
  pending = pending.then(() => handle(event.data)).catch((error) => {
    postMessage({id: event.data.id, ok: false, error: {message: String(error && error.message || error)}});
  });
};

async function handle(request) {
  const answer = await {
    port: connect,
    load: loadAndStream,
    seek: seekAndStream,
    channel: changeChannel,
    render: renderWhole,
    loop: setLoop,
  }[request.type](request);
  if (answer) postMessage({id: request.id, ok: true, ...answer});
}

function text(instance, pointer) {
  return instance.UTF8ToString(pointer);
}

// Loads a song into an instance (a string is a song text; bytes are told
// apart by kind: 0 guess, 1 text, 2 block). The answer has the song's
// description (and a block's text, for the editor), or the error with its
// line and column (0 when not a text's).
let songs = 0;
function load(instance, source, kind) {
  const bytes = typeof source === 'string' ? new TextEncoder().encode(source) : new Uint8Array(source);
  const pointer = instance._vornel_input(bytes.length);
  instance.HEAPU8.set(bytes, pointer);
  if (!instance._vornel_load(typeof source === 'string' ? 1 : kind)) {
    return {loaded: false, error: {
      message: text(instance, instance._vornel_error()),
      line: instance._vornel_error_line(),
      column: instance._vornel_error_column(),
    }};
  }
  songs += 1;
  instance.songId = songs;
  const song = {id: songs, ...JSON.parse(text(instance, instance._vornel_describe()))};
  const result = {loaded: true, song};
  if (!instance._vornel_from_text()) result.text = text(instance, instance._vornel_song_text());
  return result;
}

function position(instance = engine) {
  return {order: instance._vornel_next_order(), row: instance._vornel_next_row(), ended: !!instance._vornel_ended()};
}

// ---- the player

let output = null;  // port to the sound output
let generation = 0;  // of the stream of rows now flowing
let sent = 0;  // samples sent in this stream
let played = 0;  // samples of this stream the output has played
let streaming = false;  // rows go on flowing until the song's end
let waiting = false;  // a stream waits for the sound output to connect
let streamStart = {order: 0, row: 0};
const channels = {muted: 0, soloed: 0};  // masks, bit 0 for the first channel

function connect(request) {
  output = request.port;
  output.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'played' && message.generation === generation) {
      played += message.length;
      pump();
    }
  };
  if (waiting) restream();
  return {};
}

// Starts a new stream at the engine's position: the output drops what it
// has queued, then gets rows.
function restream() {
  // A song may load while the page still starts its sound output.
  waiting = !output;
  if (waiting) return;
  generation += 1;
  sent = 0;
  played = 0;
  streaming = true;
  streamStart = position();
  output.postMessage({type: 'flush', generation});
  // After the answer to the request has gone out: the page may be waiting
  // for it to start playing.
  setTimeout(pump, 0);
}

// Renders rows until the output has AHEAD samples that it has not played.
function pump() {
  while (streaming && output && sent - played < AHEAD) {
    loopBack();
    if (!engine._vornel_step()) {
      streaming = false;
      output.postMessage({type: 'end', generation});
      return;
    }
    const length = engine._vornel_row_length();
    const pcm = new Int16Array(engine.HEAP16.buffer, engine._vornel_row_samples(), length);
    const samples = new Float32Array(length);
    for (let i = 0; i < length; i++) samples[i] = pcm[i] / 32768;
    output.postMessage({
      type: 'row', generation, samples, song: engine.songId,
      order: engine._vornel_row_order(), row: engine._vornel_row_row(), start: engine._vornel_row_start() >>> 0,
    }, [samples.buffer]);
    sent += length;
  }
}

function applyChannels(instance, fade) {
  instance._vornel_set_channels(channels.muted, channels.soloed, fade ? 1 : 0);
}

// ---- loops
//
// The stream goes back to the start of one order entry whenever it would
// leave it, or to the song's start at its end.

const loop = {entry: null, song: false};

function setLoop(request) {
  loop.entry = request.entry ?? null;
  loop.song = !!request.song;
  return {};
}

function loopBack() {
  if (loop.entry !== null) {
    if (engine._vornel_ended() || engine._vornel_next_order() !== loop.entry) engine._vornel_seek(loop.entry, 0);
  } else if (loop.song && engine._vornel_ended()) {
    engine._vornel_seek(0, 0);
  }
}

// ---- an edited song catching up with the one that plays
//
// While a song plays, an edited one loads into the spare instance and
// renders silently, a few rows at a time, until it stands at the row the
// playing one renders next. Then it takes over the stream: the output plays
// on without a gap, and the edit is heard from there.

let chasing = false;
let chaseRun = 0;  // a chase of an older edit stops

async function spareInstance() {
  if (!spare) spare = await createVornel();
  return spare;
}

function startChase() {
  chasing = true;
  chaseRun += 1;
  const run = chaseRun;
  setTimeout(() => chase(run), 0);
}

function chase(run) {
  if (!chasing || run !== chaseRun) return;
  const target = position();
  if (target.ended) {
    // The song that plays has been rendered to its end: so is the new one.
    spare._vornel_seek(0xffff, 0);
    takeOver();
  } else if (spare._vornel_seek_step(target.order, target.row, CHASE_SLICE)) {
    takeOver();
  } else {
    setTimeout(() => chase(run), 0);
  }
}

// The spare takes over the stream where the playing instance stands.
function takeOver() {
  chasing = false;
  chaseRun += 1;
  [engine, spare] = [spare, engine];
  streaming = !engine._vornel_ended() && streaming;
  if (!streaming && output) output.postMessage({type: 'end', generation});
  postMessage({type: 'switched', song: engine.songId, position: position()});
  pump();
}

// Ends a chase at once, before the engine is sought or loaded anew: what
// follows concerns the newest song.
function stopChase() {
  if (chasing) {
    chasing = false;
    chaseRun += 1;
    [engine, spare] = [spare, engine];
    postMessage({type: 'switched', song: engine.songId, position: position()});
  }
}

// A new song, or the edited song. chase: the song plays, and the new one
// takes over once it has caught up. Else it goes on from `position`, or
// from the start. A song that does not load leaves the current one playing.
async function loadAndStream(request) {
  if (request.chase && streaming && output) {
    const instance = await spareInstance();
    chasing = false;
    const result = load(instance, request.source, request.kind || 0);
    if (!result.loaded) return result;
    applyChannels(instance, false);
    startChase();
    return {...result, chasing: true};
  }
  stopChase();
  const result = load(engine, request.source, request.kind || 0);
  if (!result.loaded) return result;
  applyChannels(engine, false);
  // The song that plays has been rendered to its end: the edit comes too
  // late to be heard in this playing, and the new song waits at its start.
  if (request.chase && output && !streaming) return {...result, position: {order: 0, row: 0, ended: true}};
  if (request.position) engine._vornel_seek(request.position.order, request.position.row);
  restream();
  return {...result, position: position()};
}

function seekAndStream(request) {
  stopChase();
  engine._vornel_seek(request.order, request.row);
  restream();
  return {position: position()};
}

// Mute or solo. Before the stream has sounded the change is exact: the
// stream is rendered again from its start. While it sounds the channel
// fades from the next row rendered.
function changeChannel(request) {
  const bit = 1 << request.channel;
  if ('muted' in request) channels.muted = request.muted ? channels.muted | bit : channels.muted & ~bit;
  if ('soloed' in request) channels.soloed = request.soloed ? channels.soloed | bit : channels.soloed & ~bit;
  applyChannels(engine, !request.exact);
  if (chasing) applyChannels(spare, false);
  if (request.exact && output && !chasing) {
    engine._vornel_seek(streamStart.order, streamStart.row);
    restream();
  }
  const audible = [];
  for (let channel = 0; channel < 8; channel++) audible.push(!!engine._vornel_audible(channel));
  return {audible};
}

// ---- the renderer

// The whole song, with the channels that `audible` leaves out muted
// exactly, and the header of a WAV file of it; progress between slices of
// rows.
function renderWhole(request) {
  const began = performance.now();
  const result = load(engine, request.source, request.kind || 0);
  if (!result.loaded) return result;
  const muted = (request.audible || []).reduce((mask, audible, channel) => (audible ? mask : mask | 1 << channel), 0);
  engine._vornel_set_channels(muted, 0, 0);
  const total = engine._vornel_total_samples() >>> 0;
  let rendered = 0;
  while (engine._vornel_render_rows(RENDER_SLICE)) {
    const done = engine._vornel_next_order();
    if (done !== rendered) {
      rendered = done;
      postMessage({id: request.id, progress: {order: done, of: result.song.order.length}});
    }
  }
  const samples = new Int16Array(engine.HEAP16.buffer, engine._vornel_samples(), total).slice();
  const header = engine._vornel_wav_header();
  const wavHeader = new Uint8Array(engine.HEAPU8.buffer, header, engine._vornel_wav_header_size()).slice();
  const milliseconds = performance.now() - began;
  postMessage({id: request.id, ok: true, loaded: true, samples, wavHeader, milliseconds},
              [samples.buffer, wavHeader.buffer]);
  return null;
}
