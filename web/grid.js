// The pattern grid as an editor, following the ARIA grid pattern: a row per
// pattern row, a cell per channel, the cursor the focused cell. The cursor
// moves over the cell's columns (note, the instrument's two digits, each
// effect's letter and two hex digits); notes come from the keyboard piano,
// numbers and effects from digits and letters; rows and blocks are
// inserted, deleted, copied, pasted and transposed. Every edit goes to
// `onEdit` as the cells it changes, which writes them into the song text.
// Keys work on the focused grid; editing keys only while editing is on.

import {EMPTY_CELL, isEmptyCell, patternCells} from './text_edits.js';
import {pianoNote} from './piano.js';

const EMPTY_TEXT = '... .. ... ...';
// Where each cursor column stands in a cell's text, and which field it is
// part of: 0 note, 1 instrument, 2 first effect, 3 second effect.
const COLUMNS = [
  {at: 0, width: 3, field: 0},
  {at: 4, width: 1, field: 1}, {at: 5, width: 1, field: 1},
  {at: 7, width: 1, field: 2}, {at: 8, width: 1, field: 2}, {at: 9, width: 1, field: 2},
  {at: 11, width: 1, field: 3}, {at: 12, width: 1, field: 3}, {at: 13, width: 1, field: 3},
];
const EFFECT_LETTERS = 'VHPQJSF';
const PAGE = 16;

const NOTE_OFF = 1;
const NOTE_CUT = 2;

export class Grid {
  // settings: {editing, octave, step, instrument} as the page's controls set
  // them. onEdit(changes, label): cells to write, as {row, channel, cell}.
  // onRowClick(row): a row was Alt+clicked (a plain click only moves the
  // cursor).
  constructor({settings, onEdit, onRowClick}) {
    this.settings = settings;
    this.onEdit = onEdit;
    this.onRowClick = onRowClick;
    this.element = document.getElementById('grid');
    this.rowsElement = document.getElementById('grid-rows');
    this.view = document.getElementById('pattern-view');
    this.pattern = null;  // the pattern shown, as read from the text
    this.index = -1;  // its number
    this.cells = [];  // [row][channel]: cell or null
    this.cursor = {row: 0, channel: 0, column: 0};
    this.anchor = null;  // where a selection started; null when none
    this.clipboard = null;  // {rows, channels, cells}
    this.playingRow = -1;
    this.charWidth = 0;
    this.element.addEventListener('keydown', (event) => this.key(event));
    this.rowsElement.addEventListener('mousedown', (event) => this.press(event));
    this.rowsElement.addEventListener('mousemove', (event) => this.drag(event));
  }

  // Shows pattern `index` of the song read from the text. Cells that
  // changed are updated in place, so the focus stays where it is.
  show(song, index) {
    const pattern = song.patterns[index];
    const same = index === this.index && this.pattern && pattern.rows === this.pattern.rows;
    this.pattern = pattern;
    this.index = index;
    this.cells = patternCells(pattern);
    this.element.setAttribute('aria-label', `Pattern ${String(index).padStart(2, '0')}`);
    this.element.setAttribute('aria-rowcount', String(pattern.rows + 1));
    if (same) {
      for (let row = 0; row < pattern.rows; row++) {
        for (let channel = 0; channel < 8; channel++) this.fill(row, channel);
      }
    } else {
      this.build();
    }
    this.moveTo(this.cursor, {keepSelection: true, scroll: false});
  }

  build() {
    const hadFocus = this.element.contains(document.activeElement);
    this.rowsElement.textContent = '';
    const fragment = document.createDocumentFragment();
    for (let row = 0; row < this.pattern.rows; row++) {
      const line = document.createElement('div');
      line.className = 'pattern-row';
      line.setAttribute('role', 'row');
      line.setAttribute('aria-rowindex', String(row + 2));
      const number = document.createElement('span');
      number.className = 'number';
      number.setAttribute('role', 'rowheader');
      number.textContent = String(row).padStart(2, '0');
      line.append(number);
      for (let channel = 0; channel < 8; channel++) {
        const cell = document.createElement('span');
        cell.id = `cell-${row}-${channel}`;
        cell.setAttribute('role', 'gridcell');
        cell.tabIndex = -1;
        line.append(cell);
      }
      fragment.append(line);
    }
    this.rowsElement.append(fragment);
    for (let row = 0; row < this.pattern.rows; row++) {
      for (let channel = 0; channel < 8; channel++) this.fill(row, channel);
    }
    this.playingRow = -1;
    if (hadFocus) this.focusCursor();
  }

  cellElement(row, channel) {
    return document.getElementById(`cell-${row}-${channel}`);
  }

  fill(row, channel) {
    const element = this.cellElement(row, channel);
    const cell = this.cells[row][channel];
    const text = cell ? cell.text : EMPTY_TEXT;
    const node = element.firstChild;
    if (!node || node.nodeType !== Node.TEXT_NODE) element.prepend(text);
    else if (node.data !== text) node.data = text;
    element.classList.toggle('used', text !== EMPTY_TEXT);
    element.setAttribute('aria-label', spokenCell(text));
  }

  // ---- the cursor and the selection

  focusCursor() {
    const element = this.cellElement(this.cursor.row, this.cursor.channel);
    if (element) element.focus({preventScroll: true});
  }

  active() {
    return this.element.contains(document.activeElement);
  }

  moveTo({row, channel, column}, {keepSelection = false, extend = false, scroll = true} = {}) {
    if (!this.pattern) return;
    const last = this.pattern.rows - 1;
    const old = this.cellElement(this.cursor.row, this.cursor.channel);
    if (extend && !this.anchor) this.anchor = {row: this.cursor.row, channel: this.cursor.channel};
    if (!extend && !keepSelection) this.anchor = null;
    this.cursor = {
      row: Math.max(0, Math.min(last, row)),
      channel: Math.max(0, Math.min(7, channel)),
      column: Math.max(0, Math.min(COLUMNS.length - 1, column)),
    };
    if (old) {
      old.tabIndex = -1;
      old.removeAttribute('aria-selected');
    }
    // Every mark goes, not only the old cursor's: the cursor may have been
    // set from outside (an undo puts back where it stood).
    for (const mark of this.rowsElement.querySelectorAll('.cursor')) mark.remove();
    for (const cell of this.rowsElement.querySelectorAll('[tabindex="0"]')) cell.tabIndex = -1;
    const element = this.cellElement(this.cursor.row, this.cursor.channel);
    if (!element) return;
    element.tabIndex = 0;
    const mark = document.createElement('span');
    mark.className = 'cursor';
    const {at, width} = COLUMNS[this.cursor.column];
    mark.style.left = `${at}ch`;
    mark.style.width = `${width}ch`;
    element.append(mark);
    if (this.active() || old === document.activeElement) this.focusCursor();
    this.showSelection();
    if (scroll) element.scrollIntoView({block: 'nearest', inline: 'nearest'});
  }

  // The selected block: {top, bottom, left, right} (inclusive), the cursor's
  // cell when nothing is selected.
  block() {
    const {row, channel} = this.cursor;
    const anchor = this.anchor || {row, channel};
    return {
      top: Math.min(row, anchor.row), bottom: Math.max(row, anchor.row),
      left: Math.min(channel, anchor.channel), right: Math.max(channel, anchor.channel),
    };
  }

  // The block is what the keys act on: its cells are selected (the
  // cursor's cell when nothing else is), and shown so when it is more.
  showSelection() {
    for (const element of this.rowsElement.querySelectorAll('.selected')) element.classList.remove('selected');
    const stale = this.rowsElement.querySelectorAll('[aria-selected=true], [role=gridcell]:not([aria-selected])');
    for (const element of stale) element.setAttribute('aria-selected', 'false');
    const {top, bottom, left, right} = this.block();
    for (let row = top; row <= bottom; row++) {
      for (let channel = left; channel <= right; channel++) {
        const element = this.cellElement(row, channel);
        if (this.anchor) element.classList.add('selected');
        element.setAttribute('aria-selected', 'true');
      }
    }
  }

  // The row the song plays now (-1: none of this pattern); with `follow`,
  // the view keeps it in sight.
  showPlaying(row, follow) {
    if (row === this.playingRow) return;
    this.rowsElement.children[this.playingRow]?.classList.remove('current');
    this.playingRow = row;
    const line = this.rowsElement.children[row];
    if (!line) return;
    line.classList.add('current');
    if (follow) this.view.scrollTop = line.offsetTop - this.view.clientHeight / 2 + line.offsetHeight / 2;
  }

  // ---- the mouse

  // The cell and column under the pointer.
  hit(event) {
    const element = event.target.closest('[role=gridcell], [role=rowheader]');
    if (!element) return null;
    const line = element.parentElement;
    const row = [...this.rowsElement.children].indexOf(line);
    if (element.getAttribute('role') === 'rowheader') return {row, channel: this.cursor.channel, column: 0, header: true};
    const channel = [...line.children].indexOf(element) - 1;
    const width = this.charWidth || (this.charWidth = element.getBoundingClientRect().width / EMPTY_TEXT.length);
    const at = Math.floor((event.clientX - element.getBoundingClientRect().left) / width);
    let column = COLUMNS.findIndex((c) => at < c.at + c.width);
    if (column < 0) column = COLUMNS.length - 1;
    return {row, channel, column};
  }

  press(event) {
    const place = this.hit(event);
    if (!place || event.button !== 0) return;
    event.preventDefault();
    this.dragging = true;
    this.moveTo(place, {extend: event.shiftKey, scroll: false});
    this.focusCursor();
    addEventListener('mouseup', () => { this.dragging = false; }, {once: true});
    if (event.altKey && !event.shiftKey) this.onRowClick(place.row);
  }

  drag(event) {
    if (!this.dragging || !(event.buttons & 1)) return;
    const place = this.hit(event);
    if (!place || (place.row === this.cursor.row && place.channel === this.cursor.channel)) return;
    this.moveTo({...place, column: this.cursor.column}, {extend: true, scroll: false});
  }

  // ---- keys

  key(event) {
    // The channels' buttons above the rows keep their own keys.
    if (!this.pattern || !event.target.closest('[role=gridcell]')) return;
    const used = event.ctrlKey || event.metaKey ? this.commandKey(event) : this.plainKey(event);
    if (used) {
      event.preventDefault();
      event.stopPropagation();
    }
  }

  // Keys with Ctrl (or the command key): block operations.
  commandKey(event) {
    const semitones = event.shiftKey ? 12 : 1;
    switch (event.code) {
      case 'KeyC': this.copy(); return true;
      case 'KeyX': this.copy(); this.clearBlock('cut'); return true;
      case 'KeyV': this.paste(); return true;
      case 'KeyA':
        this.anchor = {row: 0, channel: 0};
        this.moveTo({row: this.pattern.rows - 1, channel: 7, column: this.cursor.column}, {keepSelection: true});
        return true;
      case 'ArrowUp': this.transpose(semitones); return true;
      case 'ArrowDown': this.transpose(-semitones); return true;
      default: return false;
    }
  }

  plainKey(event) {
    const {row, channel, column} = this.cursor;
    const extend = event.shiftKey;
    switch (event.key) {
      case 'ArrowUp': this.moveTo({row: row - 1, channel, column}, {extend}); return true;
      case 'ArrowDown': this.moveTo({row: row + 1, channel, column}, {extend}); return true;
      case 'ArrowLeft': this.moveColumn(-1, extend); return true;
      case 'ArrowRight': this.moveColumn(1, extend); return true;
      case 'PageUp': this.moveTo({row: row - PAGE, channel, column}, {extend}); return true;
      case 'PageDown': this.moveTo({row: row + PAGE, channel, column}, {extend}); return true;
      case 'Home': this.moveTo({row: 0, channel, column}, {extend}); return true;
      case 'End': this.moveTo({row: this.pattern.rows - 1, channel, column}, {extend}); return true;
      case 'Tab': return this.tab(event.shiftKey ? -1 : 1);
      default: break;
    }
    if (event.altKey || !this.settings.editing) return false;
    switch (event.key) {
      case 'Delete':
        if (this.anchor) this.clearBlock('delete');
        else this.clearField(event.shiftKey);
        return true;
      case 'Insert': this.shiftRows(1, event.shiftKey); return true;
      case 'Backspace': this.shiftRows(-1, event.shiftKey); return true;
      default: break;
    }
    if (event.repeat || event.shiftKey && COLUMNS[column].field === 0) return false;
    return this.typed(event);
  }

  // Tab moves by channels, and on from the last one (back from the first)
  // leaves the grid.
  tab(step) {
    const {row, channel} = this.cursor;
    if (channel + step < 0 || channel + step > 7) return false;
    this.moveTo({row, channel: channel + step, column: 0});
    return true;
  }

  moveColumn(step, extend) {
    let {row, channel, column} = this.cursor;
    column += step;
    if (column < 0 && channel > 0) {
      channel -= 1;
      column = COLUMNS.length - 1;
    } else if (column >= COLUMNS.length && channel < 7) {
      channel += 1;
      column = 0;
    }
    this.moveTo({row, channel, column}, {extend});
  }

  // A key that writes into the cell under the cursor.
  typed(event) {
    const {row, channel, column} = this.cursor;
    const cell = {...(this.cells[row][channel] || EMPTY_CELL)};
    const field = COLUMNS[column].field;
    if (field === 0) {
      if (event.code === 'Backquote' || event.code === 'Equal') {
        Object.assign(cell, {flags: (cell.flags & ~2) | 1, note: NOTE_OFF, instrument: 0});
        return this.write(cell, 'note-off');
      }
      if (event.code === 'Digit1') {
        Object.assign(cell, {flags: (cell.flags & ~2) | 1, note: NOTE_CUT, instrument: 0});
        return this.write(cell, 'note cut');
      }
      const note = pianoNote(event.code, this.settings.octave);
      return note !== null && this.enterNote(note);
    }
    if (field === 1) {
      if (!/^[0-9]$/.test(event.key)) return false;
      const digit = Number(event.key);
      const instrument = column === 1 ? digit * 10 + cell.instrument % 10 : cell.instrument - cell.instrument % 10 + digit;
      if (instrument > 255) return false;
      cell.instrument = instrument;
      cell.flags = instrument > 0 ? cell.flags | 2 : cell.flags & ~2;
      return this.write(cell, 'instrument');
    }
    const slot = field - 2;
    const command = `command${slot + 1}`;
    const parameter = `parameter${slot + 1}`;
    const offset = column - (slot === 0 ? 3 : 6);
    if (offset === 0) {
      const letter = event.key.toUpperCase();
      if (letter.length !== 1 || !EFFECT_LETTERS.includes(letter)) return false;
      cell[command] = letter.charCodeAt(0);
      cell.flags |= 4 << slot;
      return this.write(cell, 'effect');
    }
    if (!/^[0-9a-fA-F]$/.test(event.key) || !(cell.flags & (4 << slot))) return false;
    const nibble = parseInt(event.key, 16);
    cell[parameter] = offset === 1 ? (nibble << 4) | (cell[parameter] & 15) : (cell[parameter] & 0xf0) | nibble;
    return this.write(cell, 'effect');
  }

  // A note from the piano (keys or MIDI) into the cell under the cursor,
  // with the current instrument, when the cursor is on a note column and
  // editing is on; false otherwise.
  enterNote(note) {
    const {row, channel, column} = this.cursor;
    if (!this.pattern || !this.settings.editing || COLUMNS[column].field !== 0) return false;
    const cell = {...(this.cells[row][channel] || EMPTY_CELL), note};
    cell.flags |= 1;
    if (this.settings.instrument > 0) {
      cell.flags |= 2;
      cell.instrument = this.settings.instrument;
    }
    return this.write(cell, 'note');
  }

  // Writes the cell under the cursor and moves on: to the field's next
  // digit, else (or `down`) down by the edit step to the field's first
  // column.
  write(cell, label, down = false) {
    const {row, channel, column} = this.cursor;
    this.onEdit([{row, channel, cell}], label);
    const field = COLUMNS[column].field;
    if (!down && COLUMNS[column + 1]?.field === field) {
      this.moveTo({row, channel, column: column + 1});
    } else {
      this.moveTo({row: row + this.settings.step, channel, column: COLUMNS.findIndex((c) => c.field === field)});
    }
    return true;
  }

  // Delete: the field under the cursor (the note column clears note and
  // instrument), or, with Shift, the whole cell.
  clearField(whole) {
    const {row, channel, column} = this.cursor;
    const cell = {...(this.cells[row][channel] || EMPTY_CELL)};
    const field = COLUMNS[column].field;
    if (whole) {
      Object.assign(cell, EMPTY_CELL);
    } else if (field === 0) {
      Object.assign(cell, {flags: cell.flags & ~3, note: 0, instrument: 0});
    } else if (field === 1) {
      Object.assign(cell, {flags: cell.flags & ~2, instrument: 0});
    } else {
      const slot = field - 2;
      cell.flags &= ~(4 << slot);
      cell[`command${slot + 1}`] = 0;
      cell[`parameter${slot + 1}`] = 0;
    }
    this.write(cell, 'delete', true);
  }

  // Insert (+1) or delete (-1) a row at the cursor in its channel (with
  // `all`, in every channel): the rows below move down or up.
  shiftRows(direction, all) {
    const {row} = this.cursor;
    const channels = all ? [0, 1, 2, 3, 4, 5, 6, 7] : [this.cursor.channel];
    const changes = [];
    const last = this.pattern.rows - 1;
    for (const channel of channels) {
      for (let r = row; r <= last; r++) {
        const from = direction > 0 ? r - 1 : r + 1;
        const source = from >= row && from <= last ? this.cells[from][channel] : null;
        if (!sameCell(source, this.cells[r][channel])) changes.push({row: r, channel, cell: source || EMPTY_CELL});
      }
    }
    if (changes.length) this.onEdit(changes, direction > 0 ? 'insert row' : 'delete row');
  }

  blockCells() {
    const {top, bottom, left, right} = this.block();
    const cells = [];
    for (let row = top; row <= bottom; row++) cells.push(this.cells[row].slice(left, right + 1));
    return cells;
  }

  copy() {
    this.clipboard = this.blockCells();
  }

  clearBlock(label) {
    const {top, bottom, left, right} = this.block();
    const changes = [];
    for (let row = top; row <= bottom; row++) {
      for (let channel = left; channel <= right; channel++) {
        if (!isEmptyCell(this.cells[row][channel])) changes.push({row, channel, cell: EMPTY_CELL});
      }
    }
    if (changes.length) this.onEdit(changes, label);
  }

  // The clipboard's cells from the cursor on, over what is there.
  paste() {
    if (!this.clipboard) return;
    const {row, channel} = this.cursor;
    const changes = [];
    this.clipboard.forEach((cells, r) => cells.forEach((cell, c) => {
      if (row + r < this.pattern.rows && channel + c < 8) {
        changes.push({row: row + r, channel: channel + c, cell: cell || EMPTY_CELL});
      }
    }));
    this.onEdit(changes, 'paste');
  }

  // Moves the notes of the block by `semitones` (note-offs and cuts stay).
  transpose(semitones) {
    const {top, bottom, left, right} = this.block();
    const changes = [];
    for (let row = top; row <= bottom; row++) {
      for (let channel = left; channel <= right; channel++) {
        const cell = this.cells[row][channel];
        if (!cell || !(cell.flags & 1) || cell.note < 3) continue;
        const note = cell.note + semitones;
        if (note < 3 || note > 255) continue;
        changes.push({row, channel, cell: {...cell, note}});
      }
    }
    if (changes.length) this.onEdit(changes, 'transpose');
  }
}

// What a screen reader says for a cell: its fields that are set, "empty"
// for none (rather than rows of dots).
function spokenCell(text) {
  return text.split(' ').filter((field) => !/^\.+$/.test(field)).join(' ') || 'empty';
}

function sameCell(a, b) {
  if (isEmptyCell(a) || isEmptyCell(b)) return isEmptyCell(a) && isEmptyCell(b);
  return ['flags', 'note', 'instrument', 'command1', 'parameter1', 'command2', 'parameter2'].every((key) => a[key] === b[key]);
}
