// Changes to a song text made the way a person would make them: each
// replaces only the words of the part it changes (a cell, a parameter's
// value, the order list) and leaves every other line, comment and space of
// the text as it was. Each takes the song as readSongText gave it for the
// text (with its `text` and where each part stands) and returns the new
// text.

import {cellText} from './song_text.js';

export const EMPTY_CELL = {flags: 0, note: 0, instrument: 0, command1: 0, parameter1: 0, command2: 0, parameter2: 0};

// The cells of a pattern by row and channel; rows and channels without a
// stored cell are absent.
export function patternCells(pattern) {
  const rows = Array.from({length: pattern.rows}, () => new Array(8).fill(null));
  for (const [row, channel, flags, note, instrument, command1, parameter1, command2, parameter2, text] of pattern.cells) {
    rows[row][channel] = {flags, note, instrument, command1, parameter1, command2, parameter2, text};
  }
  return rows;
}

export const isEmptyCell = (cell) => !cell || cell.flags === 0;

// Replaces [at, end) of the text by each splice's text; splices at the same
// place come out in the order given.
function applySplices(text, splices) {
  const ordered = splices.map((splice, index) => ({...splice, index}))
    .sort((a, b) => b.at - a.at || b.index - a.index);
  let out = text;
  for (const {at, end, text: insert} of ordered) out = out.slice(0, at) + insert + out.slice(end);
  return out;
}

// Where the line holding `offset` ends (its '\n', or the end of the text).
function lineEnd(text, offset) {
  const end = text.indexOf('\n', offset);
  return end < 0 ? text.length : end;
}

function lineStart(text, offset) {
  return text.lastIndexOf('\n', offset - 1) + 1;
}

const rowNumber = (row) => String(row).padStart(2, '0');

// Sets cells of pattern `index`: changes is a list of {row, channel, cell};
// a cell with no flags empties it. Rows without a line get one, in row
// order; a pattern that lists its tracks lists the new ones too.
export function setCells(song, index, changes) {
  const text = song.text;
  const pattern = song.patterns[index];
  const byRow = new Map();
  for (const change of changes) {
    if (change.row >= pattern.rows || change.channel < 0 || change.channel > 7) continue;
    if (!byRow.has(change.row)) byRow.set(change.row, new Map());
    byRow.get(change.row).set(change.channel, change.cell);
  }
  const lines = new Map(pattern.lines.map((line) => [line[0], line]));
  const splices = [];
  const empty = cellText(EMPTY_CELL);
  let tracks = pattern.mask;
  for (const row of [...byRow.keys()].sort((a, b) => a - b)) {
    const cells = byRow.get(row);
    for (const [channel, cell] of cells) if (!isEmptyCell(cell)) tracks |= 1 << channel;
    const line = lines.get(row);
    if (line) {
      const [, [, end], spans] = line;
      let appended = '';
      const last = Math.max(...cells.keys());
      for (let channel = spans.length; channel <= last; channel++) {
        appended += ` | ${cells.has(channel) ? cellText(cells.get(channel)) : empty}`;
      }
      for (const [channel, cell] of cells) {
        if (channel >= spans.length) continue;
        const [at, spanEnd] = spans[channel];
        splices.push({at, end: spanEnd, text: (at === spanEnd ? ' ' : '') + cellText(cell)});
      }
      if (appended) splices.push({at: end, end, text: appended});
    } else {
      if ([...cells.values()].every(isEmptyCell)) continue;
      let written = rowNumber(row);
      const last = Math.max(...[...cells].filter(([, cell]) => !isEmptyCell(cell)).map(([channel]) => channel));
      for (let channel = 0; channel <= last; channel++) {
        written += ` | ${cells.has(channel) ? cellText(cells.get(channel)) : empty}`;
      }
      // After the line of the row before it, else after the pattern's header.
      const before = pattern.lines.filter((other) => other[0] < row).at(-1);
      const after = before ? before[1][1] : (pattern.tracksAt || pattern.rowsAt)[1];
      const at = lineEnd(text, after);
      splices.push({at, end: at, text: `\n${written}`});
    }
  }
  if (pattern.tracksAt && tracks !== pattern.mask) {
    const listed = [0, 1, 2, 3, 4, 5, 6, 7].filter((channel) => tracks & (1 << channel));
    splices.push({at: pattern.tracksAt[0], end: pattern.tracksAt[1], text: listed.join(',')});
  }
  return applySplices(text, splices);
}

// The order list.
export function setOrder(song, order) {
  const [at, end] = song.orderAt;
  return applySplices(song.text, [{at, end, text: ['order', ...order].join(' ')}]);
}

export function setTempo(song, tempo) {
  const [at, end] = song.tempoAt;
  return applySplices(song.text, [{at, end, text: String(tempo)}]);
}

export function setVolume(song, volume) {
  const [at, end] = song.volumeAt;
  return applySplices(song.text, [{at, end, text: String(volume)}]);
}

// The row count of pattern `index`; the lines of rows past the new end go.
export function setRows(song, index, rows) {
  const text = song.text;
  const pattern = song.patterns[index];
  const splices = [{at: pattern.rowsAt[0], end: pattern.rowsAt[1], text: String(rows)}];
  for (const [row, [at]] of pattern.lines) {
    if (row < rows) continue;
    const end = lineEnd(text, at);
    splices.push({at: lineStart(text, at), end: Math.min(text.length, end + 1), text: ''});
  }
  return applySplices(text, splices);
}

// A new empty pattern after the last one (or at the end of the text).
export function addPattern(song, rows) {
  const text = song.text;
  const statement = `pattern ${song.patterns.length} rows=${rows}`;
  const last = song.patterns.at(-1);
  if (last) {
    const at = lineEnd(text, last.at[1]);
    return applySplices(text, [{at, end: at, text: `\n\n${statement}`}]);
  }
  const separator = text.endsWith('\n') ? '' : '\n';
  return applySplices(text, [{at: text.length, end: text.length, text: `${separator}\n${statement}\n`}]);
}

// Sets a parameter of node `node` of instrument `instrument` (from 0) to
// the value as text; null leaves an optional parameter out.
export function setParameter(song, instrument, node, kind, parameter, value) {
  const where = song.instruments[instrument].nodes[node];
  const written = where.written.find(([index]) => index === parameter);
  if (value === null) {
    if (!written) return song.text;
    const [, [at, end]] = written;
    let from = at;
    while (from > 0 && (song.text[from - 1] === ' ' || song.text[from - 1] === '\t')) from -= 1;
    return applySplices(song.text, [{at: from, end, text: ''}]);
  }
  if (written) {
    const [, , [at, end]] = written;
    return applySplices(song.text, [{at, end, text: value}]);
  }
  // After the parameters written before it in the kind's order, else right
  // after the kind.
  const before = where.written.filter(([index]) => index < parameter).sort((a, b) => a[0] - b[0]).at(-1);
  const at = before ? before[1][1] : where.kindAt[1];
  return applySplices(song.text, [{at, end: at, text: ` ${kind.parameters[parameter].name}=${value}`}]);
}

// A new instrument, its tree as the text writes it after "=", named by a
// comment on its first line: after the last instrument, else before the
// first pattern, else at the end.
export function addInstrument(song, tree, name) {
  const text = song.text;
  const number = song.instruments.length + 1;
  const lines = tree.split('\n');
  lines[0] += name ? `  # ${oneLine(name)}` : '';
  const statement = `instrument ${number} = ${lines.join('\n')}`;
  const last = song.instruments.at(-1);
  if (last) {
    const at = lineEnd(text, last.at[1]);
    return applySplices(text, [{at, end: at, text: `\n\n${statement}`}]);
  }
  const first = song.patterns[0];
  if (first) {
    const at = lineStart(text, first.at[0]);
    return applySplices(text, [{at, end: at, text: `${statement}\n\n`}]);
  }
  return applySplices(text, [{at: text.length, end: text.length, text: `\n${statement}\n`}]);
}

function oneLine(name) {
  return name.replace(/[\r\n]+/g, ' ').trim();
}

// The name of instrument `instrument` (from 0): the comment that ends its
// first line.
export function renameInstrument(song, instrument, name) {
  const where = song.instruments[instrument];
  const clean = oneLine(name);
  if (where.commentAt) {
    let [at] = where.commentAt;
    const end = where.commentAt[1];
    if (clean) return applySplices(song.text, [{at, end, text: `# ${clean}`}]);
    while (at > 0 && (song.text[at - 1] === ' ' || song.text[at - 1] === '\t')) at -= 1;
    return applySplices(song.text, [{at, end, text: ''}]);
  }
  if (!clean) return song.text;
  return applySplices(song.text, [{at: where.lineEnd, end: where.lineEnd, text: `  # ${clean}`}]);
}
