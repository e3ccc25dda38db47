// The page's sound output: plays the rows that the engine worker renders,
// in order, at the engine's sample rate. The worker sends them through a
// port of its own (so a busy page cannot hold them up); the page starts,
// pauses and flushes the stream through the node's port.
//
// To the page it reports where the sound is (the song, order entry, row and
// sample, and how many gaps the sound has had so far), when the first sound
// of a stream comes out, and the end of the song. To the worker it reports how much of the stream it has used up and
// where the sound is, so that the worker keeps rendering a short way ahead
// and knows where an edited song has to join in.
//
// The keyboard piano's notes come from a worker of their own and are mixed
// into whatever the song plays (JamMix below).
//
// A new stream (a seek, a new song) replaces the old one as soon as its
// first rows arrive; until then the old one plays on, so a jump is heard
// without silence in between. An edited song joins the stream at the very
// sample being played: its rows carry `spliceDelta`, the distance from a
// sample of the song that plays to the same place in the edited one.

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
    this.nextGeneration = 0;  // a stream that waits for its first rows
    this.consumed = 0;  // samples of this generation played or dropped
    this.at = 0;  // the song's sample that plays next, when the queue is empty
    this.song = 0;  // the song of the rows queued last
    this.joining = null;  // {delta}: an edited song waits for its row at the sound
    this.playing = false;
    this.sounding = false;  // past the lead since the last start or flush
    this.endOfSong = false;  // the worker has sent the song's last row
    this.fadeIn = false;
    this.pauseRequested = false;
    this.untilReport = 0;
    // Render quanta that had too little to play while the song was to
    // sound, once it had sounded since play: gaps in the sound.
    this.gaps = 0;
    this.hasSounded = false;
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
      // A new stream (seek, new song). While the old one sounds it plays on
      // until the new one's rows are here.
      this.nextGeneration = message.generation;
      if (!this.sounding || !this.playing || this.queue.length === 0) this.replaceStream(false);
      return;
    }
    if (message.generation === this.nextGeneration && this.generation !== this.nextGeneration) {
      this.replaceStream(true);
    }
    if (message.generation !== this.generation) return;
    if (message.type === 'row') {
      if (message.song !== this.song) {
        // Another song goes on where the last one was to end.
        this.endOfSong = false;
        if (message.spliceDelta !== undefined) this.joining = {delta: message.spliceDelta};
      }
      this.song = message.song;
      if (this.joining) this.join(message);
      else this.enqueue(message, 0);
    } else if (message.type === 'end') {
      this.endOfSong = true;
    }
  }

  // The stream of the next generation takes over: at once, and sounding on
  // if the old one sounded (`sounding`).
  replaceStream(sounding) {
    this.generation = this.nextGeneration;
    this.queue = [];
    this.queued = 0;
    this.consumed = 0;
    this.joining = null;
    this.endOfSong = false;
    this.untilReport = 0;
    if (this.sounding && sounding) {
      this.port.postMessage({type: 'sounding', time: currentTime});
    } else {
      this.sounding = false;
    }
  }

  enqueue(row, offset) {
    this.queue.push({...row, offset});
    this.queued += row.samples.length - offset;
    this.consumed += offset;
  }

  // A row of an edited song: the row that holds the sample being played
  // replaces everything queued, from that very sample on; rows that end
  // before it are dropped.
  join(row) {
    const at = this.position() + this.joining.delta;
    if (row.start + row.samples.length <= at) {
      this.consumed += row.samples.length;
      this.tellWorker();
      return;
    }
    this.consumed += this.queued;
    this.queue = [];
    this.queued = 0;
    this.joining = null;
    this.endOfSong = false;
    this.enqueue(row, Math.max(0, at - row.start));
    this.untilReport = 0;  // the page hears of it at once
    this.tellWorker();
  }

  // The song's sample that plays next.
  position() {
    return this.queue.length > 0 ? this.queue[0].start + this.queue[0].offset : this.at;
  }

  tellWorker() {
    if (!this.worker) return;
    this.worker.postMessage({
      type: 'played', generation: this.generation, consumed: this.consumed, at: this.position(),
      song: this.queue.length > 0 ? this.queue[0].song : this.song, playing: this.playing && this.sounding,
    });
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
      this.consumed += count;
      if (offset === row.samples.length) {
        this.queue.shift();
        if (this.capture) this.port.postMessage({type: 'captured-row', song: row.song, start: row.start, samples: row.samples});
        this.at = row.start + row.samples.length;
        this.tellWorker();
      }
    }
    return written;
  }

  report(row, offset, force) {
    // While a new stream is on its way the old place is not news.
    if (this.nextGeneration !== this.generation) return;
    this.untilReport -= offset;
    if (!force && this.untilReport > 0) return;
    this.untilReport = REPORT_EVERY;
    this.port.postMessage({
      type: 'position', song: row.song, order: row.order, row: row.row, sample: row.start + row.offset, gaps: this.gaps,
    });
    if (!force) this.tellWorker();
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
      this.hasSounded = false;
      this.port.postMessage({type: 'paused'});
      return;
    }
    if (!this.sounding) {
      if (this.queued < LEAD && !this.endOfSong) {
        if (this.hasSounded) this.gaps += 1;
        return;
      }
      this.sounding = true;
      this.hasSounded = true;
      this.port.postMessage({type: 'sounding', time: currentTime});
    }
    const written = this.take(out, false);
    if (this.fadeIn) {
      for (let i = 0; i < Math.min(RAMP, written); i++) out[i] *= i / RAMP;
      this.fadeIn = false;
    }
    if (this.queue.length > 0) this.report(this.queue[0], written, false);
    if (written < out.length && !(this.endOfSong && this.queue.length === 0)) this.gaps += 1;
    if (written < out.length && this.endOfSong && this.queue.length === 0) {
      this.playing = false;
      this.sounding = false;
      this.hasSounded = false;
      this.port.postMessage({type: 'ended'});
    }
  }
}

// The keyboard piano's notes (jam.js), each its own stream of samples,
// added to the output as they come. The worker hears of each block played,
// to keep rendering a short way ahead; the page hears when a note's first
// sound leaves the output (its frame of the audio context's clock).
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
            this.page.postMessage({type: 'jam-sounding', id, frame: currentFrame + written + i});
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
