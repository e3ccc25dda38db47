// The song text, which every change goes through: read by the engine's own
// reader in the page, shown, kept in the browser, compiled for the player
// after a pause, and stepped through by the undo history.

import {compileText} from './player_song.js';
import {$, doc, errorText, grid, hintDone, levels, piano, say, textBox, view} from './page_state.js';
import {lastBlock, readSongText, songTextReady} from './song_text.js';
import {refresh} from './status.js';
import {keepSong} from './storage.js';

const GRID_DELAY = 30;  // ms after an edit elsewhere: a burst of them compiles once

let compileTimer = null;

// Reads the text in the box (when it changed since it was last read).
export function readText() {
  if (doc.read === textBox.text || !songTextReady()) return;
  doc.read = textBox.text;
  const song = readSongText(textBox.text);
  if (song.ok) {
    doc.song = song;
    doc.error = null;
    piano.song(lastBlock());
    if (hintDone?.(song)) say('');
    refresh();
  } else {
    doc.error = song.error;
  }
}

// Where the editor stands, kept with each step of the history.
export function viewNow() {
  return {entry: view.entry, pattern: view.pattern, cursor: grid ? {...grid.cursor} : null};
}

// A new text for the song: into the text box, read, shown, into the
// history (with `label`), kept, and compiled after `delay` ms (none: not
// compiled, as the caller loads it itself).
export function setText(text, {label = null, name = doc.name, delay = GRID_DELAY, coalesce = null} = {}) {
  doc.name = name;
  textBox.text = text;
  readText();
  if (label) doc.history.record({text, name, view: viewNow(), label, coalesce});
  changed(delay);
}

// After any change: storage, the compile after `delay` ms (none: not
// compiled), and (once a frame, as typing brings many changes) the title,
// the undo buttons and the compile state.
export function changed(delay) {
  keepSong({text: textBox.text, name: doc.name, savedText: doc.savedText});
  clearTimeout(compileTimer);
  if (delay !== null) compileTimer = setTimeout(compileNow, delay);
  compiling = delay !== null;
  if (!showingChange) {
    showingChange = true;
    requestAnimationFrame(showChange);
  }
}

let compiling = false;
let showingChange = false;

function showChange() {
  showingChange = false;
  const unsaved = textBox.text !== doc.savedText;
  document.title = `${unsaved ? '● ' : ''}${doc.name} — vornel`;
  $('song-name').textContent = doc.name;
  $('unsaved').hidden = !unsaved;
  $('undo').disabled = !doc.history.canUndo() && textBox.text === doc.history.current()?.text;
  $('redo').disabled = !doc.history.canRedo();
  if (compiling) {
    $('compile-state').textContent = '…';
    $('compile-state').className = '';
  }
}

export function compileNow() {
  clearTimeout(compileTimer);
  if (!songTextReady()) {
    compileTimer = setTimeout(compileNow, 100);
    return Promise.resolve({loaded: false, error: {message: 'the page is still starting'}});
  }
  compiling = false;
  readText();
  recordTyping();
  if (doc.error) {
    showCompileError(doc.error);
    return Promise.resolve({loaded: false, error: doc.error});
  }
  return compileText(textBox.text, doc.song);
}

// Typing in the text box becomes a step of the history when it pauses (or
// when another change comes first).
export function recordTyping() {
  const current = doc.history.current();
  if (current && current.text !== textBox.text) {
    doc.history.record({text: textBox.text, name: doc.name, view: viewNow(), label: 'typing in the song text'});
    changed(null);
  }
}

// An edit from the grid, the order list or the instrument panel: edit(song)
// gives the new text.
export function change(label, edit, newView = null, coalesce = null) {
  readText();
  if (!doc.song) return;
  if (doc.error) {
    say(`First mend the song text (${errorText(doc.error)}): the grid shows the text as it last read.`, true);
    return;
  }
  recordTyping();
  const text = edit(doc.song);
  if (text === doc.song.text) return;
  if (newView) Object.assign(view, newView);
  setText(text, {label, coalesce});
}

export function undo() {
  readText();
  recordTyping();
  const step = doc.history.undo();
  if (step) restore(step, `undone: ${step.label}`);
}

export function redo() {
  const step = doc.history.redo();
  if (step) restore(step, `redone: ${step.label}`);
}

function restore(step, message) {
  doc.name = step.name;
  textBox.text = step.text;
  if (step.view) {
    view.entry = step.view.entry;
    view.pattern = step.view.pattern;
    if (step.view.cursor && grid) grid.cursor = step.view.cursor;
  }
  readText();
  refresh();
  changed(0);
  say(message);
}

export function showCompiled() {
  textBox.hideError();
  if ($('message').classList.contains('error')) say('');
  $('compile-state').textContent = '✓ compiled';
  $('compile-state').className = 'good';
  levels.check(textBox.text);
}

export function showCompileError(error) {
  if (error.line) textBox.showError(error);
  else say(error.message, true);
  $('compile-state').textContent = '✗ not compiled; the last good song plays';
  $('compile-state').className = 'bad';
}
