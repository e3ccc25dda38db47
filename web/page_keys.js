// The page's keys: play and pause, undo and redo, the order entries,
// writing on and off, the octave and the instrument; the piano's keys; and
// the text box's own.

import {$, grid, instruments, piano, settings, view} from './page_state.js';
import {redo, undo} from './song_document.js';
import {audio} from './sound_output.js';
import {playFrom, playPattern} from './transport.js';

export function setEditing(on) {
  settings.editing = on;
  $('editing').setAttribute('aria-pressed', String(on));
  $('editing').textContent = on ? '✎ writing' : '♪ playing only';
  document.body.classList.toggle('playing-only', !on);
}

export function setOctave(octave) {
  settings.octave = Math.max(0, Math.min(9, octave));
  $('octave').textContent = settings.octave;
}

// Fields keep their own keys (space ticks a box, arrows move a slider).
const typingInto = (target) => target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
  target instanceof HTMLInputElement;

const byKey = {
  ' ': (event) => {
    event.preventDefault();
    $('play').click();
  },
  'Escape': () => setEditing(!settings.editing),
  'ArrowLeft': () => $('previous').click(),
  'ArrowRight': () => $('next').click(),
};

const byCode = {
  NumpadDivide: () => setOctave(settings.octave - 1),
  NumpadMultiply: () => setOctave(settings.octave + 1),
  BracketLeft: () => instruments.step(-1),
  NumpadSubtract: () => instruments.step(-1),
  BracketRight: () => instruments.step(1),
  NumpadAdd: () => instruments.step(1),
};

// Keys anywhere but in text fields: play and pause, undo and redo, the
// order entries, editing on and off, the octave, the instrument.
export function pageKey(event) {
  if (undoKey(event)) return;
  if (typingInto(event.target) || event.ctrlKey || event.metaKey || event.altKey) return;
  const act = byKey[event.key] ?? byCode[event.code];
  if (act) {
    act(event);
  } else if (event.key === 'Enter' && grid.active()) {
    if (event.shiftKey) playPattern();
    else playFrom(view.entry ?? 0, grid.cursor.row);
  }
}

// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y (but in fields other than the text box):
// true when the key was one of those.
function undoKey(event) {
  const command = event.ctrlKey || event.metaKey;
  if (!command || event.altKey || (event.code !== 'KeyZ' && event.code !== 'KeyY')) return false;
  if (typingInto(event.target) && event.target !== $('editor')) return true;
  event.preventDefault();
  if (event.code === 'KeyY' || event.shiftKey) redo();
  else undo();
  return true;
}

// The piano hears every key first (but those typed into fields, and the
// digits and letters of the grid's number and effect columns).
export function pianoKey(event) {
  if (typingInto(event.target) || event.ctrlKey || event.metaKey || event.altKey) return;
  if (grid.active() && grid.cursor.column > 0) return;
  if (audio && audio.context.state !== 'running') audio.context.resume();
  piano.keyDown(event);
}

// Keys in the text box: undo and redo are the page's, Ctrl+Enter plays and
// pauses, Escape leaves the box for the grid.
export function textKey(event) {
  const command = event.ctrlKey || event.metaKey;
  if (command && event.key === 'Enter') {
    $('play').click();
    return true;
  }
  if (event.key === 'Escape') {
    grid.focusCursor();
    return true;
  }
  return false;
}

export function hear(note, ms) {
  if (audio && audio.context.state !== 'running') audio.context.resume();
  piano.down('hear', note);
  setTimeout(() => piano.up('hear'), ms);
}
