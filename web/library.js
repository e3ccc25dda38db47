// The library served with the page (library/ beside it): its index, its
// instruments' texts, the tree of a library instrument as the song text
// writes it, and example
// songs with every `library "NAME"` written out in full, so that the page
// edits and plays them without a library of its own.

import {readSongText} from './song_text.js';

const REFERENCE = /library\s+"([a-z0-9_][a-z0-9_-]{0,63})"/g;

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

// The tree of the instrument `name`: the text of instrument 1 of its file.
export async function instrumentTree(name) {
  const song = readSongText(await fetchText(`library/instruments/${name}.txt`));
  const root = song.ok ? song.instruments[0]?.nodes[0] : undefined;
  if (!root) throw new Error(`library instrument "${name}" has no instrument 1 to take`);
  return song.text.slice(root.at[0], root.at[1]);
}

// `text` with each `library "NAME"` outside a comment replaced by the
// instrument's tree, indented as the line it stands on.
export async function resolveLibrary(text) {
  const lines = text.split('\n');
  const code = lines.map((line) => (line.includes('#') ? line.slice(0, line.indexOf('#')) : line));
  const names = new Set(code.flatMap((line) => [...line.matchAll(REFERENCE)].map((match) => match[1])));
  const trees = new Map(await Promise.all([...names].map(async (name) => [name, await instrumentTree(name)])));
  return lines
    .map((line, index) => {
      const indent = line.match(/^\s*/)[0];
      const written = code[index].replace(REFERENCE, (match, name) => trees.get(name).split('\n').join(`\n${indent}`));
      return written + line.slice(code[index].length);
    })
    .join('\n');
}

// An example song's text, ready to open.
export async function exampleSong(name) {
  return resolveLibrary(await fetchText(`library/songs/${name}.txt`));
}
