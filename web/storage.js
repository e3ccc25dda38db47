// The song kept in the browser's storage as it is edited, so that a reload
// (or a closed tab) brings it back: its text, the name it goes by, and the
// text it had when last saved or opened (to know whether it has unsaved
// changes).
//
// Each tab keeps its song under a key of its own (the tab's id lives in its
// session storage, which a reload keeps), so tabs working at the same time
// never overwrite each other's work. A reloaded tab gets its own song back;
// a new tab starts from the newest song kept by any tab. Only the newest
// few songs are kept. Everything read back is checked, as the storage is
// shared with other versions of the page and may hold anything.

const PREFIX = 'vornel.song';  // the keys: PREFIX (an older page's) and PREFIX.ID
const TAB_KEY = 'vornel.tab';  // in session storage: this tab's id
const KEPT = 8;  // songs kept, the newest ones
const DELAY = 300;  // ms after the last change
const NAME_LENGTH = 200;

let timer = null;
let pending = null;
// The song as this tab last read or wrote it, with the time it last
// changed: keeping the same song again (as a reload does) keeps its time,
// so that a reloaded tab does not make its song the newest.
let last = null;
let tab = tabId();

function newId() {
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

function tabId() {
  try {
    let id = sessionStorage.getItem(TAB_KEY);
    if (!/^[0-9a-z-]{1,40}$/.test(id ?? '')) {
      id = newId();
      sessionStorage.setItem(TAB_KEY, id);
    }
    return id;
  } catch {
    return newId();
  }
}

// A tab opened as a copy of another (duplicated, or opened by it) starts
// with a copy of its session storage, so with its id: the newer one takes
// a new id, so that the two keep their songs apart.
const started = Date.now();
const tabs = typeof BroadcastChannel === 'function' ? new BroadcastChannel('vornel.tabs') : null;
if (tabs) {
  tabs.onmessage = ({data}) => {
    if (data?.tab !== tab) return;
    if (data.type === 'hello') tabs.postMessage({type: 'taken', tab, since: started});
    else if (data.type === 'taken' && data.since <= started) moveTo(newId());
  };
  tabs.postMessage({type: 'hello', tab});
}

function moveTo(id) {
  tab = id;
  try {
    sessionStorage.setItem(TAB_KEY, id);
  } catch {
    // This tab keeps the id for as long as it is open.
  }
}

const keyOf = (id) => `${PREFIX}.${id}`;

// A kept song as read back, or null when it is not one: the text must be a
// string; a name that is not a short string becomes "untitled", a saved
// text that is not a string counts as never saved.
export function checkedSong(value) {
  if (!value || typeof value !== 'object' || typeof value.text !== 'string') return null;
  const name = typeof value.name === 'string' && value.name.trim() !== '' && value.name.length <= NAME_LENGTH
    ? value.name : 'untitled';
  const savedText = typeof value.savedText === 'string' ? value.savedText : null;
  const time = Number.isFinite(value.time) ? value.time : 0;
  return {text: value.text, name, savedText, time};
}

function read(key) {
  try {
    return checkedSong(JSON.parse(localStorage.getItem(key)));
  } catch {
    return null;
  }
}

// Every song kept, newest first, with its key.
function keptSongs() {
  const songs = [];
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key !== PREFIX && !key?.startsWith(`${PREFIX}.`)) continue;
      const song = read(key);
      songs.push({key, song, time: song ? song.time : -1});
    }
  } catch {
    // No storage: nothing kept.
  }
  return songs.sort((a, b) => b.time - a.time);
}

// This tab's song after a reload, else the newest kept by any tab, else
// null. `fromAnotherTab` tells which.
export function restoreSong() {
  const own = read(keyOf(tab));
  const song = own ?? keptSongs().find(({song}) => song)?.song;
  if (!song) return null;
  last = {body: bodyOf(song), time: song.time};
  return {...song, fromAnotherTab: !own};
}

const bodyOf = ({text, name, savedText}) => JSON.stringify({text, name, savedText});

// Keeps the song a moment after the last change (at once with `now`).
export function keepSong(song, now = false) {
  pending = song;
  clearTimeout(timer);
  if (now) write();
  else timer = setTimeout(write, DELAY);
}

function write() {
  if (!pending) return;
  const body = bodyOf(pending);
  const time = last?.body === body ? last.time : Date.now();
  try {
    localStorage.setItem(keyOf(tab), JSON.stringify({...pending, time}));
    last = {body, time};
    pending = null;
    forgetOld();
  } catch (error) {
    console.warn(`vornel: the song could not be kept in this browser: ${error.message}`);
  }
}

// Only the newest songs stay (and none that does not read).
function forgetOld() {
  keptSongs().forEach(({key, song}, index) => {
    if (!song || index >= KEPT) localStorage.removeItem(key);
  });
}

// A page that goes away keeps what it has not kept yet.
addEventListener('pagehide', write);
