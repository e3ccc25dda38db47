// Whether a file opened or dropped on the page is a song at all, told
// before anything asks to replace the song: files that are no song (an
// image, a sound, an archive) are named by their first bytes, and anything
// else that reads neither as a song text nor as a song block says why.

import {sourceProblem} from './song_text.js';

const SIGNATURES = [
  {what: 'a PNG image', bytes: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]},
  {what: 'a JPEG image', bytes: [0xff, 0xd8, 0xff]},
  {what: 'a GIF image', text: 'GIF8'},
  {what: 'a WebP image', text: 'RIFF', at8: 'WEBP'},
  {what: 'a WAV sound file', text: 'RIFF', at8: 'WAVE'},
  {what: 'an MP3 sound file', text: 'ID3'},
  {what: 'an Ogg file', text: 'OggS'},
  {what: 'a FLAC sound file', text: 'fLaC'},
  {what: 'a MIDI file', text: 'MThd'},
  {what: 'a PDF document', text: '%PDF-'},
  {what: 'a ZIP archive', bytes: [0x50, 0x4b, 0x03, 0x04]},
  {what: 'a gzip archive', bytes: [0x1f, 0x8b, 0x08]},
  {what: 'a program', bytes: [0x7f, 0x45, 0x4c, 0x46]},
];

const codes = (text) => [...text].map((c) => c.charCodeAt(0));
const startsWith = (bytes, expected, at = 0) => expected.every((byte, i) => bytes[at + i] === byte);

// What kind of file `bytes` are, as "a PNG image", when they begin as one
// of the files above; else null.
export function foreignKind(bytes) {
  const found = SIGNATURES.find((signature) => startsWith(bytes, signature.bytes ?? codes(signature.text)) &&
    (!signature.at8 || startsWith(bytes, codes(signature.at8), 8)));
  return found ? found.what : null;
}

// Why the file `name` with `bytes` cannot be opened as a song (kind 1 a
// text, 2 a block, 0 told apart by the engine), in a sentence; null when
// it opens (a text with errors does, to be mended).
export function fileProblem(name, bytes, kind) {
  const foreign = foreignKind(bytes);
  const problem = sourceProblem(bytes, foreign ? 2 : kind);
  if (!problem) return null;
  return foreign ? `${name} is ${foreign}, not a song text or block.`
    : `${name} is not a song text or block (${problem}).`;
}
