// The computer keyboard as a piano, as trackers have it: the letters from Z
// (and S, D, G, H, J, L, ;) are one octave from C, those from Q (and 2, 3,
// 5, 6, 7, 9, 0) the next. Each key plays the current instrument at once
// through the piano's worker (jam.js), held while the key is down and
// released when it goes up; several keys sound together. Web MIDI input,
// where the browser offers it, plays the same way.

export const LOWER_ROW = ['KeyZ', 'KeyS', 'KeyX', 'KeyD', 'KeyC', 'KeyV', 'KeyG', 'KeyB', 'KeyH', 'KeyN', 'KeyJ',
  'KeyM', 'Comma', 'KeyL', 'Period', 'Semicolon', 'Slash'];
export const UPPER_ROW = ['KeyQ', 'Digit2', 'KeyW', 'Digit3', 'KeyE', 'KeyR', 'Digit5', 'KeyT', 'Digit6', 'KeyY',
  'Digit7', 'KeyU', 'KeyI', 'Digit9', 'KeyO', 'Digit0', 'KeyP'];

// The note a key plays at an octave (C-4 is note 48), or null for a key
// that is not on the piano or a note out of range.
export function pianoNote(code, octave) {
  let index = LOWER_ROW.indexOf(code);
  let base = octave * 12;
  if (index < 0) {
    index = UPPER_ROW.indexOf(code);
    base += 12;
  }
  if (index < 0) return null;
  const note = base + index;
  return note >= 3 && note <= 255 ? note : null;
}

// MIDI note 69 is A-4, vornel's note 57.
const MIDI_OFFSET = 12;

export class Piano {
  // settings: {octave, instrument}; onMidiNote(note): a MIDI key went down.
  constructor({settings, onMidiNote}) {
    this.settings = settings;
    this.onMidiNote = onMidiNote;
    this.worker = null;  // made by start(), once the song sounds
    this.block = null;  // a song given before then
    this.context = null;  // the audio context, whose clock times the notes
    this.held = new Map();  // key -> note id
    // note id -> {lag, at}: ms from the key event to the note's request, and
    // the audio clock then (s)
    this.pressed = new Map();
    this.nextId = 1;
    this.times = [];  // ms from each key to its first sound leaving the output
  }

  // Starts the piano's worker (after the page's first sound, which it would
  // only delay); the sound output (worklet.js) gets the notes straight from
  // it.
  // Resolves once the worker's engine is there.
  start(node) {
    this.context = node.context;
    this.worker = new Worker('jam.js');
    let ready;
    const started = new Promise((done) => { ready = done; });
    this.worker.onmessage = (event) => {
      if (event.data.type === 'refused') this.pressed.delete(event.data.id);
      else if (event.data.type === 'ready') ready();
    };
    const channel = new MessageChannel();
    this.worker.postMessage({type: 'port', port: channel.port1}, [channel.port1]);
    node.port.postMessage({type: 'jam', port: channel.port2}, [channel.port2]);
    if (this.block) this.song(this.block);
    return started;
  }

  // The song whose instruments the keys play, as a block.
  song(block) {
    this.block = block;
    if (this.worker) this.worker.postMessage({type: 'song', block: block.slice().buffer});
  }

  // Starts a note for `key` (a key code, or a MIDI key); false when the key
  // already holds one.
  down(key, note, time = performance.now()) {
    if (!this.worker || this.held.has(key)) return false;
    const id = this.nextId++;
    this.held.set(key, id);
    this.pressed.set(id, {lag: performance.now() - time, at: this.context.currentTime});
    this.worker.postMessage({type: 'down', id, note, instrument: this.settings.instrument});
    return true;
  }

  up(key) {
    const id = this.held.get(key);
    if (id === undefined) return;
    this.held.delete(key);
    this.worker.postMessage({type: 'up', id});
  }

  releaseAll() {
    for (const key of [...this.held.keys()]) this.up(key);
  }

  // A piano key went down: true when it plays a note.
  keyDown(event) {
    if (event.repeat) return this.held.has(event.code);
    const note = pianoNote(event.code, this.settings.octave);
    if (note === null) return false;
    this.down(event.code, note, event.timeStamp);
    return true;
  }

  keyUp(event) {
    this.up(event.code);
  }

  // The output says a note's first sound left it in `frame` of the audio
  // clock. The time to there is counted on that clock, not by when the
  // message came (it may wait behind the page's own work); the clock moves
  // by the sound device's blocks, so the time is good to about one block
  // (the context's base latency).
  sounded(id, frame) {
    const pressed = this.pressed.get(id);
    if (pressed === undefined) return;
    this.pressed.delete(id);
    this.times.push(pressed.lag + Math.max(0, frame / this.context.sampleRate - pressed.at) * 1000);
  }

  async startMidi() {
    if (!navigator.requestMIDIAccess) return false;
    try {
      const access = await navigator.requestMIDIAccess();
      const listen = () => {
        for (const input of access.inputs.values()) input.onmidimessage = (event) => this.midi(event);
      };
      listen();
      access.onstatechange = listen;
      return true;
    } catch {
      return false;  // refused, or no MIDI here
    }
  }

  midi(event) {
    const [status, key, velocity] = event.data;
    const command = status & 0xf0;
    const note = key - MIDI_OFFSET;
    if (command === 0x90 && velocity > 0) {
      if (note >= 3 && this.down(`midi ${key}`, note, event.timeStamp)) this.onMidiNote(note);
    } else if (command === 0x80 || command === 0x90) {
      this.up(`midi ${key}`);
    }
  }
}
