// The engine in a worker: the WebAssembly build of vornel (vornel.js and
// vornel.wasm) behind messages from the page. The page runs two of these
// workers: the player, which renders the song row by row a short way ahead
// of the sound output (worklet.js) and sends it the rows through a port of
// its own; and the renderer, which renders whole songs (window.vornel.render
// and the WAV export) and measures how loud the song is. Each WebAssembly
// instance has its own noise generator, so that no rendering changes
// another's samples.
//
// Every request carries an id; the answer carries the same id. The player
// also tells the page, unasked, when an edited song takes over ('switched').

importScripts('vornel.js');

const AHEAD = 13230;  // samples rendered ahead of the sound (0.3 s)
const RENDER_SLICE = 64;  // rows rendered between progress reports
const CHASE_SLICE = 4;  // rows an edited song renders at a time
const EDIT_AHEAD = 3 * AHEAD;  // samples in hand while an edit is read and rendered

// Samples rendered ahead of the sound: AHEAD, or more while the page starts
// its other engines, which take the cores from this one for a while.
let lead = AHEAD;
const SCOUT_SLICE = 2;  // rows rendered ahead for resume points at a time

let engine = null;
let samplesPerMillisecond = 0;  // the engine's sample rate, once it is there
let pending = createVornel().then((module) => {
  engine = module;
  samplesPerMillisecond = module._vornel_sample_rate() / 1000;
});

let newestRequest = 0;  // a song being measured gives way to any request after it

onmessage = (event) => {
  newestRequest = event.data.id;
  // One request at a time, in order, once the engine is there.
  pending = pending.then(() => handle(event.data)).catch((error) => {
    postMessage({id: event.data.id, ok: false, error: {message: String(error && error.message || error)}});
  });
};

async function handle(request) {
  const answer = await {
    port: connect,
    load: loadAndStream,
    edit: editAndStream,
    seek: seekAndStream,
    channel: changeChannel,
    render: renderWhole,
    loop: setLoop,
    lead: setLead,
    library: takeLibrary,
    measure: measureWhole,
    'sample-rate': () => ({sampleRate: engine._vornel_sample_rate()}),
  }[request.type](request);
  if (answer) postMessage({id: request.id, ok: true, ...answer});
}

function text(instance, pointer) {
  return instance.UTF8ToString(pointer);
}

// Loads a song into an instance (a string is a song text; bytes are told
// apart by kind: 0 guess, 1 text, 2 block), as the song to play or as an
// edit of it. The answer has the song's description (and a block's text,
// for the editor), or the error with its line and column (0 when not a
// text's). Every song loaded gets a new id: the revision heard.
let songs = 0;
let playingId = 0;  // the song the player's engine plays
let editId = 0;  // the edited song rendered beside it, 0 for none
function load(instance, source, kind, asEdit = false) {
  const bytes = typeof source === 'string' ? new TextEncoder().encode(source) : new Uint8Array(source);
  const pointer = instance._vornel_input(bytes.length);
  instance.HEAPU8.set(bytes, pointer);
  const form = typeof source === 'string' ? 1 : kind;
  if (!(asEdit ? instance._vornel_edit(form) : instance._vornel_load(form))) {
    return {loaded: false, error: {
      message: text(instance, instance._vornel_error()),
      line: instance._vornel_error_line(),
      column: instance._vornel_error_column(),
    }};
  }
  songs += 1;
  if (asEdit && instance._vornel_editing()) {
    editId = songs;
  } else {
    playingId = songs;
    editId = 0;
  }
  const song = {id: songs, ...JSON.parse(text(instance, instance._vornel_describe()))};
  const result = {loaded: true, song};
  if (!instance._vornel_from_text()) result.text = text(instance, instance._vornel_song_text());
  return result;
}

// Where the engine goes on: its order entry and row, and the row's first
// sample in the song.
function position(instance = engine) {
  return {
    order: instance._vornel_next_order(), row: instance._vornel_next_row(), sample: instance._vornel_next_sample() >>> 0,
    ended: !!instance._vornel_ended(),
  };
}

// Samples the sound plays in `ms` milliseconds.
const samplesIn = (ms) => Math.floor(ms * samplesPerMillisecond);

// ---- the player

let output = null;  // port to the sound output
let generation = 0;  // of the stream of rows now flowing
let sent = 0;  // samples sent in this stream
let consumed = 0;  // samples of this stream the output has played or dropped
// Where the sound was at the output's last report: a sample of a song, and
// whether it was moving on.
let heard = {at: 0, song: 0, playing: false, time: 0};
let revisionStart = 0;  // the first sample of the song that plays sent in this stream
let spliceDelta;  // set while the rows of an edited song join the stream mid-row
let streaming = false;  // rows go on flowing until the song's end
let waiting = false;  // a stream waits for the sound output to connect
let streamStart = {order: 0, row: 0};
const channels = {muted: 0, soloed: 0};  // masks, bit 0 for the first channel

function connect(request) {
  output = request.port;
  output.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'played' && message.generation === generation) {
      consumed = message.consumed;
      heard = {at: message.at, song: message.song, playing: message.playing, time: performance.now()};
      pump();
    }
  };
  if (waiting) restream();
  return {};
}

// Starts a new stream at the engine's position: the output replaces what it
// has queued with it, then gets rows.
function restream() {
  // A song may load while the page still starts its sound output.
  waiting = !output;
  if (waiting) return;
  generation += 1;
  sent = 0;
  consumed = 0;
  streaming = true;
  streamStart = position();
  revisionStart = engine._vornel_next_sample();
  heard = {at: revisionStart, song: playingId, playing: false, time: performance.now()};
  spliceDelta = undefined;
  output.postMessage({type: 'flush', generation});
  // After the answer to the request has gone out: the page may be waiting
  // for it to start playing.
  setTimeout(pump, 0);
  scoutLater();
}

// Samples of this stream the output has used up by now: as it reported,
// and what it has played since, by the clock (its reports may wait behind
// the engine's work).
function usedUp() {
  const since = heard.playing ? samplesIn(performance.now() - heard.time) : 0;
  return Math.min(sent, consumed + since);
}

// Renders rows until the output has `ahead` samples that it has not
// played.
function pump(ahead = lead) {
  while (streaming && output && sent - usedUp() < ahead) {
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
      type: 'row', generation, samples, song: playingId, spliceDelta,
      order: engine._vornel_row_order(), row: engine._vornel_row_row(), start: engine._vornel_row_start() >>> 0,
    }, [samples.buffer]);
    sent += length;
  }
}

function applyChannels(instance, fade) {
  instance._vornel_set_channels(channels.muted, channels.soloed, fade ? 1 : 0);
}

function setLead(request) {
  lead = Math.max(AHEAD, request.samples || 0);
  pump();
  return {};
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

// ---- resume points ahead
//
// While the engine has nothing more pressing to do, it renders the song
// ahead of where it plays, beside it and without sound, a few rows at a
// time: the resume points this leaves make a later jump or edit anywhere in
// the song render only from the point before it.

let scouting = false;

function scoutLater() {
  if (scouting) return;
  scouting = true;
  setTimeout(scoutSlice, 0);
}

function scoutSlice() {
  scouting = false;
  // The song that plays comes first, an edit catching up next.
  pump();
  if (chasing) return;
  if (engine._vornel_scout(SCOUT_SLICE)) scoutLater();
}

// ---- an edited song catching up with the one that plays
//
// An edited song loads beside the one that plays and renders from the
// latest resume point its edit cannot have touched, a few rows at a time,
// until it stands at the row being heard; the song that plays goes on
// meanwhile. Then it takes over: its rows join the stream at the very sample
// being played. Where its rows are of another length (a new tempo), it goes
// on after the rows already sent instead, from the row that comes next.

let chasing = false;
let chaseRun = 0;  // a chase of an older edit stops

function startChase() {
  chasing = true;
  chaseRun += 1;
  const run = chaseRun;
  setTimeout(() => chase(run), 0);
}

// Where the edited song joins: the sample heard, or the next row to send.
// The output reported where it was a moment ago: the sound is there or a
// little further on, never before.
function joinAt(splices) {
  if (!splices) return engine._vornel_next_sample();
  // Until the output has reported on the song that plays, the sound is
  // before its first row sent.
  return heard.song === playingId ? heard.at : revisionStart;
}

// Where the sound is now, by the output's last report and the time since.
function heardNow() {
  const moved = heard.playing ? samplesIn(performance.now() - heard.time) : 0;
  return joinAt(true) + moved;
}

function chase(run) {
  if (!chasing || run !== chaseRun) return;
  // The song that plays comes first, with more in hand than usual: what is
  // queued when the edit takes over goes anyway.
  pump(EDIT_AHEAD);
  const splices = !!engine._vornel_edit_splices();
  const at = joinAt(splices);
  if (engine._vornel_chase(at, CHASE_SLICE)) {
    takeOver(splices, at);
  } else {
    setTimeout(() => chase(run), 0);
  }
}

function takeOver(splices, at) {
  chasing = false;
  chaseRun += 1;
  spliceDelta = splices ? engine._vornel_carry(at) - at : undefined;
  const now = heardNow() + (spliceDelta || 0);
  engine._vornel_take_over();
  playingId = editId;
  editId = 0;
  revisionStart = engine._vornel_next_sample();
  // The rows queued go, as far as the output is concerned; the edited
  // song's are to reach from where it stands past the sound now, and AHEAD
  // beyond (the output drops those that end before the sound).
  if (splices) consumed = sent;
  streaming = !engine._vornel_ended() || loop.song || loop.entry !== null;
  if (!streaming && output) output.postMessage({type: 'end', generation});
  postMessage({type: 'switched', song: playingId, position: position()});
  pump(AHEAD + (splices ? Math.max(0, now - revisionStart) : 0));
  scoutLater();
}

// A new song: from `position`, or from the start. A song that does not load
// leaves the current one playing.
async function loadAndStream(request) {
  chasing = false;
  const result = load(engine, request.source, request.kind || 0);
  if (!result.loaded) return result;
  applyChannels(engine, false);
  if (request.position) engine._vornel_seek(request.position.order, request.position.row);
  restream();
  return {...result, position: position()};
}

// The edited song: it takes over where the sound is, once rendered up to
// there (the answer says `chasing`); before the sound output is connected,
// at once where the song stands.
async function editAndStream(request) {
  // Reading the edit keeps the engine from rendering for a moment: the
  // sound output gets more in hand first. What the edit changes is replaced
  // where the sound is, however far ahead it was rendered.
  pump(EDIT_AHEAD);
  const result = load(engine, request.source, request.kind || 0, true);
  if (!result.loaded) return result;
  if (!engine._vornel_editing()) {
    // It took the place of the song that played (no song yet, or no room
    // for both): it goes on from where that one was.
    if (request.position) engine._vornel_seek(request.position.order, request.position.row);
    restream();
    return {...result, position: position()};
  }
  if (output) {
    startChase();
    return {...result, chasing: true};
  }
  engine._vornel_chase(engine._vornel_next_sample(), 0xffffffff);
  engine._vornel_take_over();
  playingId = editId;
  editId = 0;
  restream();
  return {...result, position: position()};
}

function seekAndStream(request) {
  // An edit under way goes on towards the place now heard.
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
  if (request.exact && output) {
    engine._vornel_seek(streamStart.order, streamStart.row);
    restream();
  }
  const audible = [];
  for (let channel = 0; channel < 8; channel++) audible.push(!!engine._vornel_audible(channel));
  return {audible};
}

// The library's instruments (name -> the text of its file), which a song
// text's `library "NAME"` takes.
function takeLibrary(request) {
  const encoder = new TextEncoder();
  for (const [name, text] of Object.entries(request.instruments)) {
    const named = encoder.encode(name);
    const bytes = encoder.encode(text);
    const pointer = engine._vornel_library_input(named.length + bytes.length);
    engine.HEAPU8.set(named, pointer);
    engine.HEAPU8.set(bytes, pointer + named.length);
    engine._vornel_library_add(named.length);
  }
  return {};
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
  const wrapped = engine._vornel_wrapped();
  const samples = new Int16Array(engine.HEAP16.buffer, engine._vornel_samples(), total).slice();
  const header = engine._vornel_wav_header();
  const wavHeader = new Uint8Array(engine.HEAPU8.buffer, header, engine._vornel_wav_header_size()).slice();
  const milliseconds = performance.now() - began;
  postMessage({id: request.id, ok: true, loaded: true, samples, wavHeader, milliseconds, wrapped},
              [samples.buffer, wavHeader.buffer]);
  return null;
}

// ---- how loud a song is
//
// The whole song rendered as `vornel render` renders it, to tell its peak
// (the largest magnitude of a sample) and how many samples wrapped around.
// It renders a few rows at a time with pauses three times as long as the
// rows took, so that it takes little from the cores that the song playing
// needs; any request that comes after it stops it ({stale: true}).

const MEASURE_SLICE = 8;  // rows

async function measureWhole(request) {
  const result = load(engine, request.source, 1);
  if (!result.loaded) return result;
  engine._vornel_set_channels(0, 0, 0);
  for (;;) {
    const began = performance.now();
    if (!engine._vornel_render_rows(MEASURE_SLICE)) break;
    await new Promise((done) => setTimeout(done, 3 * (performance.now() - began)));
    if (newestRequest !== request.id) return {loaded: false, stale: true};
  }
  const samples = new Int16Array(engine.HEAP16.buffer, engine._vornel_samples(), engine._vornel_total_samples() >>> 0);
  let peak = 0;
  for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
  return {loaded: true, peak, wrapped: engine._vornel_wrapped()};
}
