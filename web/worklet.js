// The page's sound output: plays the rows that the engine worker renders,
// in order, at 44100 samples a second. The worker sends them through a
// port of its own (so a busy page cannot hold them up); the page starts,
// pauses and flushes the stream through the node's port.
//
// To the page it reports where the sound is (order entry, row and sample
// of the song), when the first sound of a stream comes out, and the end of
// the song. To the worker it reports each row it has finished, so that the
// worker keeps rendering a short way ahead.

const LEAD = 4096;  // samples queued before a stream starts to sound (93 ms)
const RAMP = 128;  // pausing and resuming fade over one render quantum
const REPORT_EVERY = 2048;  // samples between position reports

class VornelOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.worker = null;  // port to the engine worker
    this.queue = [];  // rows: {samples, offset, song, order, row, start, generation}
    this.queued = 0;  // samples in the queue not yet played
    this.generation = 0;  // rows of an older generation were flushed
    this.playing = false;
    this.sounding = false;  // past the lead since the last start or flush
    this.endOfSong = false;  // the worker has sent the song's last row
    this.fadeIn = false;
    this.pauseRequested = false;
    this.untilReport = 0;
    this.jam = null;  // the keyboard piano's notes
    this.capture = false;  // tests: what leaves the output goes to the page too
    this.port.onmessage = (event) => this.fromPage(event.data);
  }

  fromPage(message) {
    if (message.type === 'worker') {
      this.worker = message.port;
      this.worker.onmessage = (event) => this.fromWorker(event.data);
    } else if (message.type === 'play') {
      this.pauseRequested = false;
      if (!this.playing) {
        this.playing = true;
        this.fadeIn = true;
      }
    } else if (message.type === 'pause') {
      this.pauseRequested = this.playing;
    } else if (message.type === 'jam') {
      this.jam = new JamMix(message.port, this.port);
    } else if (message.type === 'capture') {
      this.capture = message.on;
    }
  }

  fromWorker(message) {
    if (message.type === 'flush') {
      // A new stream (seek, new song): drop what is queued.
      this.generation = message.generation;
      this.queue = [];
      this.queued = 0;
      this.endOfSong = false;
      this.sounding = false;
      this.untilReport = 0;
    } else if (message.type === 'row' && message.generation === this.generation) {
      this.queue.push({...message, offset: 0});
      this.queued += message.samples.length;
    } else if (message.type === 'end' && message.generation === this.generation) {
      this.endOfSong = true;
    }
  }

  // Copies up to out.length queued samples into out; advances the queue
  // unless `peek`.
  take(out, peek) {
    let written = 0;
    let index = 0;
    while (written < out.length && index < this.queue.length) {
      const row = this.queue[index];
      let offset = row.offset;
      if (!peek && offset === 0) this.report(row, 0, true);
      const count = Math.min(out.length - written, row.samples.length - offset);
      out.set(row.samples.subarray(offset, offset + count), written);
      written += count;
      offset += count;
      if (peek) {
        index += 1;
        continue;
      }
      row.offset = offset;
      this.queued -= count;
      if (offset === row.samples.length) {
        this.queue.shift();
        if (this.capture) this.port.postMessage({type: 'captured-row', song: row.song, start: row.start, samples: row.samples});
        if (this.worker) this.worker.postMessage({type: 'played', generation: row.generation, length: row.samples.length});
      }
    }
    return written;
  }

  report(row, offset, force) {
    this.untilReport -= offset;
    if (!force && this.untilReport > 0) return;
    this.untilReport = REPORT_EVERY;
    this.port.postMessage({
      type: 'position', song: row.song, order: row.order, row: row.row, sample: row.start + row.offset,
    });
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    out.fill(0);
    this.playSong(out);
    if (this.jam) this.jam.mixInto(out);
    if (this.capture) this.port.postMessage({type: 'captured', frame: currentFrame, samples: out.slice()});
    return true;
  }

  playSong(out) {
    if (!this.playing) return;
    if (this.pauseRequested) {
      // Fade out what would come next, and leave it queued for the resume.
      if (this.sounding) {
        const written = this.take(out, true);
        for (let i = 0; i < written; i++) out[i] *= 1 - (i + 1) / written;
      }
      this.pauseRequested = false;
      this.playing = false;
      this.port.postMessage({type: 'paused'});
      return;
    }
    if (!this.sounding) {
      if (this.queued < LEAD && !this.endOfSong) return;
      this.sounding = true;
      this.port.postMessage({type: 'sounding', time: currentTime});
    }
    const written = this.take(out, false);
    if (this.fadeIn) {
      for (let i = 0; i < Math.min(RAMP, written); i++) out[i] *= i / RAMP;
      this.fadeIn = false;
    }
    if (this.queue.length > 0) this.report(this.queue[0], written, false);
    if (written < out.length && this.endOfSong && this.queue.length === 0) {
      this.playing = false;
      this.sounding = false;
      this.port.postMessage({type: 'ended'});
    }
  }
}

// The keyboard piano's notes (jam.js), each its own stream of samples,
// added to the output as they come. The worker hears of each block played,
// to keep rendering a short way ahead; the page hears when a note's first
// sound leaves the output.
class JamMix {
  constructor(worker, page) {
    this.worker = worker;
    this.page = page;
    this.notes = new Map();  // id -> {queue, offset, last, sounded}
    worker.onmessage = (event) => this.add(event.data);
  }

  add(message) {
    if (message.type !== 'note') return;
    let note = this.notes.get(message.id);
    if (!note) {
      note = {queue: [], offset: 0, last: false, sounded: false};
      this.notes.set(message.id, note);
    }
    note.queue.push(message.samples);
    note.last = message.last;
  }

  mixInto(out) {
    for (const [id, note] of this.notes) {
      let written = 0;
      while (written < out.length && note.queue.length > 0) {
        const block = note.queue[0];
        const count = Math.min(out.length - written, block.length - note.offset);
        for (let i = 0; i < count; i++) {
          const value = block[note.offset + i];
          if (value !== 0 && !note.sounded) {
            note.sounded = true;
            this.page.postMessage({type: 'jam-sounding', id});
          }
          out[written + i] += value;
        }
        written += count;
        note.offset += count;
        if (note.offset === block.length) {
          note.queue.shift();
          note.offset = 0;
          this.worker.postMessage({type: 'played', id, length: block.length});
        }
      }
      if (note.last && note.queue.length === 0) this.notes.delete(id);
    }
  }
}

registerProcessor('vornel-output', VornelOutput);
