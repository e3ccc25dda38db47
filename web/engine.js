// The engine in a worker: the WebAssembly build of vornel (vornel.js and
// vornel.wasm) behind messages from the page. The page runs two of these
// workers: the player, which renders the song row by row a short way ahead
// of the sound output (worklet.js) and sends it the rows through a port of
// its own; and the renderer, which renders whole songs (window.vornel.render
// and the WAV export). Each has its own WebAssembly instance, and so its
// own noise generator: the two never change each other's samples.
//
// Every request carries an id; the answer carries the same id.

importScripts('vornel.js');

const AHEAD = 13230;  // samples rendered ahead of the sound (0.3 s)
const RENDER_SLICE = 64;  // rows rendered between progress reports

let engine = null;
let pending = createVornel().then((module) => { engine = module; });

onmessage = (event) => {
  // One request at a time, in order, once the engine is there.
  pending = pending.then(() => handle(event.data)).catch((error) => {
    postMessage({id: event.data.id, ok: false, error: {message: String(error && error.message || error)}});
  });
};

function handle(request) {
  const answer = {
    port: connect,
    load: loadAndStream,
    seek: seekAndStream,
    channel: changeChannel,
    render: renderWhole,
  }[request.type](request);
  if (answer) postMessage({id: request.id, ok: true, ...answer});
}

function text(pointer) {
  return engine.UTF8ToString(pointer);
}

// Loads a song (a string is a song text; bytes are told apart by kind:
// 0 guess, 1 text, 2 block). The answer has the song's description, or the
// error with its line and column (0 when not a text's).
function load(source, kind) {
  const bytes = typeof source === 'string' ? new TextEncoder().encode(source) : new Uint8Array(source);
  const pointer = engine._vornel_input(bytes.length);
  engine.HEAPU8.set(bytes, pointer);
  if (!engine._vornel_load(typeof source === 'string' ? 1 : kind)) {
    return {loaded: false, error: {
      message: text(engine._vornel_error()),
      line: engine._vornel_error_line(),
      column: engine._vornel_error_column(),
    }};
  }
  return {loaded: true, song: JSON.parse(text(engine._vornel_describe()))};
}

function position() {
  return {order: engine._vornel_next_order(), row: engine._vornel_next_row(), ended: !!engine._vornel_ended()};
}

// ---- the player

let output = null;  // port to the sound output
let generation = 0;  // of the stream of rows now flowing
let sent = 0;  // samples sent in this stream
let played = 0;  // samples of this stream the output has played
let streaming = false;  // rows go on flowing until the song's end
let streamStart = {order: 0, row: 0};

let waiting = false;  // a stream waits for the sound output to connect

function connect(request) {
  output = request.port;
  output.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'played' && message.generation === generation) {
      played += message.length;
      pump();
    }
  };
  if (waiting) restream(false);
  return {};
}

// Starts a new stream at the engine's position: the output drops what it
// has queued (all of it, or all but the row sounding now), then gets rows.
function restream(keepCurrent) {
  // A song may load while the page still starts its sound output.
  waiting = !output;
  if (waiting) return;
  generation += 1;
  sent = 0;
  played = 0;
  streaming = true;
  streamStart = position();
  output.postMessage({type: 'flush', generation, keepCurrent: !!keepCurrent});
  // After the answer to the request has gone out: the page may be waiting
  // for it to start playing.
  setTimeout(pump, 0);
}

// Renders rows until the output has AHEAD samples that it has not played.
function pump() {
  while (streaming && sent - played < AHEAD) {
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
      type: 'row', generation, samples,
      order: engine._vornel_row_order(), row: engine._vornel_row_row(), start: engine._vornel_row_start() >>> 0,
    }, [samples.buffer]);
    sent += length;
  }
}

// A new song, or the edited song: with a position it goes on from there
// (keepCurrent: seamlessly after the row sounding now), else from the
// start. A song that does not load leaves the current one playing.
function loadAndStream(request) {
  const result = load(request.source, request.kind || 0);
  if (!result.loaded) return result;
  if (request.position) engine._vornel_seek(request.position.order, request.position.row);
  restream(request.keepCurrent);
  // A block's text, for the editor.
  if (!engine._vornel_from_text()) result.text = text(engine._vornel_song_text());
  return {...result, position: position()};
}

function seekAndStream(request) {
  engine._vornel_seek(request.order, request.row);
  restream(false);
  return {position: position()};
}

// Mute or solo. Before the stream has sounded the change is exact: the
// stream is rendered again from its start. While it sounds the channel
// fades from the next row rendered.
function changeChannel(request) {
  const fade = request.exact ? 0 : 1;
  if ('muted' in request) engine._vornel_set_muted(request.channel, request.muted ? 1 : 0, fade);
  if ('soloed' in request) engine._vornel_set_soloed(request.channel, request.soloed ? 1 : 0, fade);
  if (request.exact && output) {
    engine._vornel_seek(streamStart.order, streamStart.row);
    restream(false);
  }
  const audible = [];
  for (let channel = 0; channel < 8; channel++) audible.push(!!engine._vornel_audible(channel));
  return {audible};
}

// ---- the renderer

// The whole song, with the channels that `audible` leaves out muted
// exactly; progress between slices of rows.
function renderWhole(request) {
  const began = performance.now();
  const result = load(request.source, request.kind || 0);
  if (!result.loaded) return result;
  for (let channel = 0; channel < 8; channel++) {
    const muted = request.audible ? !request.audible[channel] : false;
    engine._vornel_set_muted(channel, muted ? 1 : 0, 0);
    engine._vornel_set_soloed(channel, 0, 0);
  }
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
  const milliseconds = performance.now() - began;
  postMessage({id: request.id, ok: true, loaded: true, samples, milliseconds}, [samples.buffer]);
  return null;
}
