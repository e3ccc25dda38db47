// Saving: the song as text and as a song block, and as a MIDI file, each a
// download named after the song.

import {doc, say, textBox} from './page_state.js';
import {changed} from './song_document.js';
import {midiFile, songBlock} from './song_text.js';

export function download(name, parts, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(parts, {type}));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The file name a song goes by, without its extension.
export function fileBase() {
  if (doc.name === 'the shipped song') return 'song';
  return doc.name.replace(/\.(txt|bin|wav|mid|midi)$/i, '') || 'untitled';
}

// Downloads the song as text and as a song block; the song is then saved.
export function save() {
  const text = textBox.text;
  const base = fileBase();
  download(`${base}.txt`, [text], 'text/plain');
  const compiled = songBlock(text);
  if (compiled.block) download(`${base}.bin`, [compiled.block], 'application/octet-stream');
  doc.savedText = text;
  doc.name = `${base}.txt`;
  changed(null);
  say(compiled.block ? `saved ${base}.txt and ${base}.bin` : `saved ${base}.txt; no song block: ${compiled.error}`,
      !compiled.block);
}

// Downloads the song as a MIDI file (`vornel export --midi`).
export function saveMidi() {
  const base = fileBase();
  const midi = midiFile(textBox.text);
  if (!midi.bytes) {
    say(`no MIDI file: ${midi.error}`, true);
    return;
  }
  download(`${base}.mid`, [midi.bytes], 'audio/midi');
  say(`saved ${base}.mid`);
}
