// Opening songs: files opened or dropped (song texts, song blocks, MIDI
// files), the library's example songs, a new song and the shipped one. Each
// becomes the song edited and heard, one step of the undo history.

import {fileProblem, foreignKind} from './file_kind.js';
import {exampleSong, instrumentTree, libraryIndex} from './library.js';
import {$, doc, errorText, hintUntil, instruments, say, state, textBox, view} from './page_state.js';
import {loadSong} from './player_song.js';
import {recordTyping, setText, showCompileError, showCompiled} from './song_document.js';
import {importMidi, songTextReady} from './song_text.js';
import {pause, play, setLoop} from './transport.js';

const NEW_SONG = `# A new song. Add an instrument in the instrument panel, click a cell
# of the grid and play the keys Z S X D C ... to write notes.

pattern 0 rows=64

order 0
tempo 120
volume 160
`;

function kindOf(name) {
  if (/\.txt$/i.test(name)) return 1;
  if (/\.bin$/i.test(name)) return 2;
  return 0;
}

// Asks before a song with unsaved changes is replaced.
function mayReplace(what) {
  if (textBox.text === doc.savedText) return Promise.resolve(true);
  const dialog = $('confirm');
  $('confirm-text').textContent = `The song has changes that are not saved. ${what} anyway? (Undo brings them back.)`;
  $('confirm-yes').textContent = what;
  return new Promise((resolve) => {
    dialog.onclose = () => resolve(dialog.returnValue === 'yes');
    dialog.returnValue = '';
    dialog.showModal();
  });
}

// A song becomes the one edited, shown and played from its start: a text
// as it is, a block as the engine writes it out. One step of the history.
export async function openSong(source, kind, name, {label = `open ${name}`, autoplay = true} = {}) {
  const answer = await loadSong(source, kind);
  // A block comes back as the engine writes it out; a text is taken as it
  // is, also when it has an error (to be mended here).
  let text = answer.text;
  if (text === undefined) {
    const isText = typeof source === 'string' || kind === 1 || answer.error?.line > 0;
    if (!answer.loaded && !isText) return answer;
    text = typeof source === 'string' ? source : new TextDecoder().decode(source);
  }
  recordTyping();
  doc.savedText = text;
  view.entry = 0;
  // The pattern loop was the old song's.
  if (state.loop.entry !== null) await setLoop(null);
  setText(text, {label, name, delay: null});
  if (answer.loaded) {
    showCompiled();
    if (autoplay) await play();
  } else {
    showCompileError(answer.error);
  }
  return answer;
}

// A file opened or dropped: one that is no song is refused before the
// song it would replace is asked about.
export async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (songTextReady() && (foreignKind(bytes) === 'a MIDI file' || /\.midi?$/i.test(file.name))) {
    await openMidi(file.name, bytes);
    return;
  }
  const problem = songTextReady() ? fileProblem(file.name, bytes, kindOf(file.name)) : null;
  if (problem) {
    say(problem, true);
    return;
  }
  if (!(await mayReplace(`Open ${file.name}`))) return;
  const answer = await openSong(bytes, kindOf(file.name), file.name);
  if (!answer.loaded) say(`${file.name}: ${errorText(answer.error)}`, true);
}

// A MIDI file is made into a song text as `vornel import` makes it, which
// opens as a text does (one step of the history); the line of what was
// kept says what the song could not hold.
async function openMidi(name, bytes) {
  const imported = importMidi(bytes, name);
  if (!imported.ok) {
    say(`${name}: ${imported.error}`, true);
    return;
  }
  if (!(await mayReplace(`Open ${name}`))) return;
  const answer = await openSong(imported.text, 1, `${name.replace(/\.midi?$/i, '')}.txt`);
  if (!answer.loaded) {
    say(`${name}: ${errorText(answer.error)}`, true);
    return;
  }
  const warnings = imported.warnings.length > 0 ? `; ${imported.warnings.join('; ')}` : '';
  say(`${name}: ${imported.summary}${warnings}`);
}

// An example song of the library, its library instruments written out.
export async function openExample(name) {
  if (!(await mayReplace(`Open ${name}`))) return;
  let text;
  try {
    text = await exampleSong(name);
  } catch (error) {
    say(`${name}: ${error.message}`, true);
    return;
  }
  const answer = await openSong(text, 1, `${name}.txt`);
  if (!answer.loaded) say(`${name}: ${errorText(answer.error)}`, true);
}

// The library's example songs to open and instruments to add.
export async function showLibrary() {
  const index = await libraryIndex();
  for (const {name, description} of index.songs) {
    const option = new Option(name, name);
    option.title = description;
    $('example').append(option);
  }
  instruments.library(index.instruments, instrumentTree);
}

export async function newSong() {
  if (!(await mayReplace('Start a new song'))) return;
  pause();
  await openSong(NEW_SONG, 1, 'untitled', {label: 'new song', autoplay: false});
  say('A new song: add an instrument in the instrument panel, then click a cell and play.');
  hintUntil((song) => song.instruments.length > 0);
}

export async function shippedSong() {
  if (!(await mayReplace('Go back to the shipped song'))) return;
  await openSong(doc.shipped, 1, 'the shipped song', {label: 'the shipped song', autoplay: false});
}
