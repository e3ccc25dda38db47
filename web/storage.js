// The song kept in the browser's storage as it is edited, so that a reload
// (or a closed tab) brings it back: its text, the name it goes by, and the
// text it had when last saved or opened (to know whether it has unsaved
// changes).

const KEY = 'vornel.song';
const DELAY = 300;  // ms after the last change

let timer = null;
let pending = null;

export function restoreSong() {
  try {
    const kept = JSON.parse(localStorage.getItem(KEY));
    if (kept && typeof kept.text === 'string') return kept;
  } catch {
    // Nothing kept, or not readable: the page starts with the shipped song.
  }
  return null;
}

// Keeps the song a moment after the last change (at once with `now`).
export function keepSong(song, now = false) {
  pending = song;
  clearTimeout(timer);
  if (now) write();
  else timer = setTimeout(write, DELAY);
}

function write() {
  if (!pending) return;
  try {
    localStorage.setItem(KEY, JSON.stringify(pending));
    pending = null;
  } catch (error) {
    console.warn(`vornel: the song could not be kept in this browser: ${error.message}`);
  }
}

// A page that goes away keeps what it has not kept yet.
addEventListener('pagehide', write);
