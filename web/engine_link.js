// The page's two engine workers (engine.js) and the requests to them: the
// player, which plays the song, and the renderer, which renders whole
// songs (the WAV export, window.vornel.render) and measures them.

import {fromPlayer} from './player_song.js';
import {handLibrary} from './song_text.js';

class Engine {
  constructor(onEvent = null) {
    this.worker = new Worker('engine.js');
    this.nextId = 1;
    this.waiting = new Map();
    this.onEvent = onEvent;
    this.worker.onmessage = (event) => this.answer(event.data);
  }

  // Sends a request; resolves with the worker's answer.
  request(message, transfer = [], progress = null) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject, progress});
      this.worker.postMessage({...message, id}, transfer);
    });
  }

  // An answer, a request's progress, or news the worker tells unasked.
  answer(message) {
    if (message.id === undefined) {
      if (this.onEvent) this.onEvent(message);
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
  }
}

export const player = new Engine((event) => fromPlayer(event));
let renderer = null;  // made on first use: most visits never render a whole song
let sharedLibrary = null;  // the library's instruments, once the engines have them

export function theRenderer() {
  if (!renderer) {
    renderer = new Engine();
    if (sharedLibrary) renderer.request({type: 'library', instruments: sharedLibrary});
  }
  return renderer;
}

// The library's instruments to every engine, for `library "NAME"`.
export function shareLibrary(instruments) {
  sharedLibrary = instruments;
  handLibrary(instruments);
  player.request({type: 'library', instruments});
  if (renderer) renderer.request({type: 'library', instruments});
}
