// The keyboard piano's worker: plays the song's instruments as live notes
// (web/jam_voices.h in WebAssembly), each note its own stream of samples
// sent straight to the sound output (worklet.js), which adds them to what
// it plays. A note is rendered a short way ahead of what the output has
// played, so that its release follows the key soon after it goes up, and a
// new note starts with its first block, whatever else sounds.
//
// From the page: {type: 'port', port} (to the sound output), {type: 'song',
// block} (the instruments to play), {type: 'down', id, note, instrument},
// {type: 'up', id}. To the page: {type: 'ready'} once its engine is there,
// {type: 'refused', id} when a note cannot play (no such instrument, or too
// many notes).

importScripts('vornel.js');

const BLOCK = 256;  // samples rendered at a time (5.8 ms)
const AHEAD = 1024;  // samples of a note rendered ahead of the output (23 ms)

let engine = null;
let output = null;
const notes = new Map();  // id -> {sent, played}
const early = [];

createVornel().then((module) => {
  engine = module;
  postMessage({type: 'ready'});
  for (const message of early.splice(0)) handle(message);
});

onmessage = (event) => (engine ? handle(event.data) : early.push(event.data));

function handle(message) {
  if (message.type === 'port') {
    output = message.port;
    output.onmessage = (event) => played(event.data);
  } else if (message.type === 'song') {
    const bytes = new Uint8Array(message.block);
    const pointer = engine._vornel_jam_input(bytes.length);  // may grow the memory: the view comes after
    engine.HEAPU8.set(bytes, pointer);
    engine._vornel_jam_load();
  } else if (message.type === 'down') {
    if (output && engine._vornel_jam_start(message.id, message.note, message.instrument)) {
      notes.set(message.id, {sent: 0, played: 0});
      pump(message.id);
    } else {
      postMessage({type: 'refused', id: message.id});
    }
  } else if (message.type === 'up') {
    engine._vornel_jam_release(message.id);
  }
}

function played(message) {
  const note = notes.get(message.id);
  if (!note) return;
  note.played += message.length;
  pump(message.id);
}

function pump(id) {
  const note = notes.get(id);
  while (note && notes.has(id) && note.sent - note.played < AHEAD) {
    const going = engine._vornel_jam_render(id, BLOCK);
    const samples = new Float32Array(engine.HEAPF32.buffer, engine._vornel_jam_samples(), BLOCK).slice();
    output.postMessage({type: 'note', id, samples, last: !going}, [samples.buffer]);
    note.sent += BLOCK;
    if (!going) notes.delete(id);
  }
}
