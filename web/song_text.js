// The song text as the editor reads it: the engine's own reader, run on a
// WebAssembly instance of its own in the page (vornel.js), so that every
// edit is read at once, with where each part of the song stands in the
// text. Also the texts of cells and numbers as the song text writes them,
// the node kinds, and the song block of a text.

let instance = null;

// Loads the engine (vornel.js) into the page; the workers have their own.
export async function startSongText() {
  await new Promise((resolve, reject) => {
    const script = Object.assign(document.createElement('script'), {src: 'vornel.js', onload: resolve, onerror: reject});
    document.head.append(script);
  });
  instance = await createVornel();  // eslint-disable-line no-undef
}

export const songTextReady = () => instance !== null;

function put(textOrBytes) {
  const bytes = typeof textOrBytes === 'string' ? new TextEncoder().encode(textOrBytes) : textOrBytes;
  // The view is taken after the call: its allocation may grow the memory,
  // which leaves a view taken before it detached.
  const pointer = instance._vornel_text_source(bytes.length);
  instance.HEAPU8.set(bytes, pointer);
}

function string(pointer) {
  return instance.UTF8ToString(pointer);
}

// The song read from `text`: {ok: true, tempo, volume, order, instruments,
// patterns, and where each stands} or {ok: false, error: {line, column,
// message}} (web/song_text_json.h). Offsets count UTF-16 code units.
export function readSongText(text) {
  put(text);
  const song = JSON.parse(string(instance._vornel_text_read()));
  if (song.ok) song.text = text;
  return song;
}

// Why `bytes` do not open as a song (kind 1 a text, 2 a block, 0 guessed as
// the player guesses), or "" when they do: a text always does.
export function sourceProblem(bytes, kind) {
  put(bytes);
  return string(instance._vornel_source_problem(kind));
}

// `text` with each `library "NAME"` written out in full by the engine:
// {ok: true, text} or {ok: false, error: {line, column, message}}.
export function writeOutLibrary(text) {
  put(text);
  return JSON.parse(string(instance._vornel_text_write_out_library()));
}

// The tree of the library instrument `name` as its file writes it: {ok:
// true, text} or {ok: false, error: {message}}.
export function libraryTree(name) {
  put(name);
  return JSON.parse(string(instance._vornel_library_tree()));
}

// The instruments of the library (name -> text of its file), for the
// reader's `library "NAME"`.
export function handLibrary(instruments) {
  for (const [name, text] of Object.entries(instruments)) {
    const named = new TextEncoder().encode(name);
    const bytes = new TextEncoder().encode(text);
    const pointer = instance._vornel_library_input(named.length + bytes.length);
    instance.HEAPU8.set(named, pointer);
    instance.HEAPU8.set(bytes, pointer + named.length);
    instance._vornel_library_add(named.length);
  }
}

// The song block of the last text read without an error.
export function lastBlock() {
  const pointer = instance._vornel_text_block();
  return instance.HEAPU8.slice(pointer, pointer + instance._vornel_text_block_size());
}

// The song block of a text, or why it cannot be played: {block} or {error}.
export function songBlock(text) {
  const song = readSongText(text);
  if (!song.ok) return {error: `line ${song.error.line}, column ${song.error.column}: ${song.error.message}`};
  const limits = string(instance._vornel_text_limits());
  if (limits) return {error: `the song cannot be played: ${limits}`};
  return {block: lastBlock()};
}

// A MIDI file made into a song text as `vornel import` makes it, `name` in
// its first line: {ok: true, text, summary, warnings} or {ok: false, error}.
export function importMidi(bytes, name) {
  const named = new TextEncoder().encode(name);
  const pointer = instance._vornel_text_source(named.length + bytes.length);
  instance.HEAPU8.set(named, pointer);
  instance.HEAPU8.set(bytes, pointer + named.length);
  return JSON.parse(string(instance._vornel_midi_import(named.length)));
}

// The song of `text` as a MIDI file (`vornel export --midi`), or why it
// cannot be: {bytes} or {error}.
export function midiFile(text) {
  const song = readSongText(text);
  if (!song.ok) return {error: `line ${song.error.line}, column ${song.error.column}: ${song.error.message}`};
  const limits = string(instance._vornel_text_limits());
  if (limits) return {error: `the song cannot be played: ${limits}`};
  const pointer = instance._vornel_midi_export();
  return {bytes: instance.HEAPU8.slice(pointer, pointer + instance._vornel_text_block_size())};
}

// A cell ({flags, note, instrument, command1, parameter1, command2,
// parameter2}; flags bit 0 note, 1 instrument, 2 and 3 the effects) as the
// song text writes it; no flags is the empty cell.
export function cellText(cell) {
  return string(instance._vornel_cell_text(cell.flags, cell.note, cell.instrument, cell.command1, cell.parameter1,
                                           cell.command2, cell.parameter2));
}

// The single-precision number nearest `value` as the song text writes it.
export function floatText(value) {
  return string(instance._vornel_float_text(value));
}

let kinds = null;
// The node kinds with their parameters (song/node_kinds.h), by type code.
export function nodeKinds() {
  if (!kinds) {
    kinds = new Map(JSON.parse(string(instance._vornel_node_kinds())).map((kind) => [kind.type, kind]));
  }
  return kinds;
}
