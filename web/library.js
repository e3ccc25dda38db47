// The library served with the page (library/ beside it): its index, its
// instruments' texts, the tree of a library instrument as the song text
// writes it, and example songs with every `library "NAME"` written out in
// full, so that the page edits and plays them without a library of its own.

import {libraryTree, writeOutLibrary} from './song_text.js';

async function fetchText(path) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
  return response.text();
}

// {instruments: [{name, kind, description, file}], songs: [...]}; empty
// lists when the page was served without its library.
export async function libraryIndex() {
  try {
    const response = await fetch('library/index.json');
    if (response.ok) return await response.json();
  } catch {
    // Listed as empty below.
  }
  return {instruments: [], songs: [], templates: []};
}

let instrumentTexts = null;
// The texts of the library's instruments, by name (fetched once; none when
// the page was served without its library), for the engines' `library
// "NAME"`.
export function libraryInstruments() {
  instrumentTexts ??= libraryIndex()
    .then(async (index) => Object.fromEntries(await Promise.all(index.instruments.map(
      async ({name}) => [name, await fetchText(`library/instruments/${name}.txt`)]))))
    .catch(() => ({}));
  return instrumentTexts;
}

// The tree of the instrument `name` as its file writes it (the engine
// takes it from the library handed to it).
export async function instrumentTree(name) {
  const tree = libraryTree(name);
  if (!tree.ok) throw new Error(`library instrument "${name}": ${tree.error.message}`);
  return tree.text;
}

// An example song's text, ready to open: its library instruments written
// out in full by the engine.
export async function exampleSong(name) {
  const song = writeOutLibrary(await fetchText(`library/songs/${name}.txt`));
  if (!song.ok) throw new Error(`line ${song.error.line}, column ${song.error.column}: ${song.error.message}`);
  return song.text;
}
