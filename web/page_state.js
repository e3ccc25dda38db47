// What the page's modules share: where the song stands in the player
// (`state`), the song text being edited (`doc`), what the editor shows
// (`view`) and works with (`settings`), the page's parts once made, and
// the message line.

import {History} from './history.js';
import {hideToast, toastUnlessSeen} from './toast.js';

// The engine's sample rate, which the page asks of it as it starts.
export let sampleRate = 0;

export function setSampleRate(rate) {
  sampleRate = rate;
}

export const $ = (id) => document.getElementById(id);

export const state = {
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
export const settings = {editing: true, octave: 4, step: 1, instrument: 1};
export const doc = {
  name: 'the shipped song',
  savedText: '',  // as last opened or saved: a text that differs is unsaved
  song: null,  // the song read from the text, when it reads
  error: null,  // why the text does not read, when it does not
  read: null,  // the text last read
  history: new History(),
  shipped: '',
};
export const view = {entry: 0, pattern: 0, follow: true};

// The page's parts, made once the page starts (page.js).
export let levels = null;
export let textBox = null;
export let grid = null;
export let orderList = null;
export let instruments = null;
export let piano = null;

export function setParts(parts) {
  ({levels, textBox, grid, orderList, instruments, piano} = {levels, textBox, grid, orderList, instruments, piano,
    ...parts});
}

export function errorText(error) {
  return error.line ? `line ${error.line}, column ${error.column}: ${error.message}` : error.message;
}

// A hint that stays until what it asks for is done: hintDone(song) says
// when.
export let hintDone = null;

export function hintUntil(done) {
  hintDone = done;
}

export function say(text, isError = false) {
  hintDone = null;
  const message = $('message');
  message.textContent = text;
  message.classList.toggle('error', isError);
  if (isError) toastUnlessSeen(message, text);
  else hideToast();
}
