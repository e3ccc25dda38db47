// The song's plan beside the grid: the order list (the entry that plays is
// marked, the one shown selected) and the patterns, with the shown
// pattern's row count and the song's tempo and volume. Choosing an entry or
// a pattern shows it in the grid; the order list is edited with its buttons
// or keys (+ and - change the entry's pattern, Insert adds an entry after
// it, Delete removes it, Enter plays from it).

import {noteField} from './field_note.js';
import * as edits from './text_edits.js';

const $ = (id) => document.getElementById(id);
const two = (n) => String(n).padStart(2, '0');

export class OrderList {
  // show(view, chosen): shows {entry, pattern} in the grid; play(entry):
  // plays from an entry; change(label, edit, view): edit(song) gives the
  // song's new text, after which `view` is shown.
  constructor({show, play, change}) {
    this.showView = show;
    this.play = play;
    this.change = change;
    this.song = null;
    this.view = {entry: 0, pattern: 0};
    this.list = $('order-list');
    this.patterns = $('pattern-list');
    this.list.addEventListener('click', (event) => {
      const entry = event.target.closest('[data-entry]');
      if (entry) this.select(Number(entry.dataset.entry));
    });
    this.list.addEventListener('dblclick', (event) => {
      const entry = event.target.closest('[data-entry]');
      if (entry) this.play(Number(entry.dataset.entry));
    });
    this.list.addEventListener('keydown', (event) => {
      if (this.key(event)) {
        event.preventDefault();
        event.stopPropagation();
      }
    });
    this.patterns.addEventListener('click', (event) => {
      const pattern = event.target.closest('[data-pattern]');
      if (pattern) this.showView({entry: null, pattern: Number(pattern.dataset.pattern)}, true);
    });
    $('entry-add').onclick = () => this.insertEntry();
    $('entry-remove').onclick = () => this.removeEntry();
    $('entry-down').onclick = () => this.stepPattern(-1);
    $('entry-up').onclick = () => this.stepPattern(1);
    $('pattern-add').onclick = () => this.change('new pattern', (song) => edits.addPattern(song, 64));
    $('pattern-rows').onchange = (event) => this.setNumber(event.target, 1, 255, 'rows',
      (song, rows) => edits.setRows(song, this.view.pattern, rows));
    $('tempo').onchange = (event) => this.setNumber(event.target, 1, 65535, 'tempo',
      (song, tempo) => edits.setTempo(song, tempo));
    $('volume').onchange = (event) => this.setNumber(event.target, 0, 255, 'volume',
      (song, volume) => edits.setVolume(song, volume));
  }

  setNumber(input, low, high, label, edit) {
    const value = Number(input.value);
    if (input.value === '' || !Number.isInteger(value) || value < low || value > high) {
      noteField(input, `${label}: ${low} to ${high}; ${input.value || 'nothing'} was not taken, it stays ` +
        `${input.defaultValue}.`);
      input.value = input.defaultValue;
      return;
    }
    this.change(label, (song) => edit(song, value));
  }

  select(entry) {
    if (!this.song || entry < 0 || entry >= this.song.order.length) return;
    this.showView({entry, pattern: this.song.order[entry]}, true);
    this.list.querySelector(`[data-entry="${entry}"]`)?.scrollIntoView({block: 'nearest'});
  }

  key(event) {
    const entry = this.view.entry ?? 0;
    switch (event.key) {
      case 'ArrowUp': this.select(entry - 1); return true;
      case 'ArrowDown': this.select(entry + 1); return true;
      case '+': this.stepPattern(1); return true;
      case '-': this.stepPattern(-1); return true;
      case 'Insert': this.insertEntry(); return true;
      case 'Delete': this.removeEntry(); return true;
      case 'Enter': this.play(entry); return true;
      default: return false;
    }
  }

  // A new entry after the selected one, playing the same pattern.
  insertEntry() {
    if (!this.song || this.song.order.length >= 255) return;
    const order = [...this.song.order];
    const entry = Math.min(this.view.entry ?? order.length - 1, order.length - 1);
    order.splice(entry + 1, 0, order[entry] ?? this.view.pattern);
    this.view = {entry: entry + 1, pattern: order[entry + 1]};
    this.change('add order entry', (song) => edits.setOrder(song, order), this.view);
  }

  // Removes the selected entry; a song keeps at least one.
  removeEntry() {
    if (!this.song || this.song.order.length <= 1 || this.view.entry === null) return;
    const order = [...this.song.order];
    const entry = this.view.entry;
    order.splice(entry, 1);
    const shown = Math.min(entry, order.length - 1);
    this.view = {entry: shown, pattern: order[shown]};
    this.change('remove order entry', (song) => edits.setOrder(song, order), this.view);
  }

  // The selected entry plays the next or previous pattern.
  stepPattern(step) {
    if (!this.song || this.view.entry === null) return;
    const order = [...this.song.order];
    const entry = this.view.entry;
    const pattern = order[entry] + step;
    if (pattern < 0 || pattern >= this.song.patterns.length) return;
    order[entry] = pattern;
    this.view = {entry, pattern};
    this.change('order entry pattern', (song) => edits.setOrder(song, order), this.view);
  }

  // Shows the song's order list and patterns, `view` chosen and `playing`
  // (the entry heard, or -1) marked.
  show(song, view, playing) {
    this.song = song;
    this.view = view;
    // The entries are updated in place: an element replaced between the two
    // clicks of a double-click would never see the double-click.
    song.order.forEach((pattern, entry) => {
      let item = this.list.children[entry];
      if (!item) {
        item = document.createElement('div');
        item.setAttribute('role', 'option');
        item.dataset.entry = entry;
        item.id = `order-entry-${entry}`;
        this.list.append(item);
      }
      const text = `${two(entry)}  ${two(pattern)}`;
      if (item.textContent !== text) item.textContent = text;
      if (entry === view.entry) item.setAttribute('aria-selected', 'true');
      else item.removeAttribute('aria-selected');
      item.classList.toggle('playing', entry === playing);
    });
    while (this.list.children.length > song.order.length) this.list.lastElementChild.remove();
    if (view.entry === null) this.list.removeAttribute('aria-activedescendant');
    else this.list.setAttribute('aria-activedescendant', `order-entry-${view.entry}`);
    const patterns = song.patterns.map((pattern, index) => {
      const item = document.createElement('button');
      item.dataset.pattern = index;
      item.textContent = two(index);
      item.title = `Pattern ${index}: ${pattern.rows} rows`;
      if (index === view.pattern) item.classList.add('on');
      return item;
    });
    this.patterns.replaceChildren(...patterns);
    for (const [id, value] of [['pattern-rows', song.patterns[view.pattern]?.rows], ['tempo', song.tempo],
      ['volume', song.volume]]) {
      const input = $(id);
      if (document.activeElement !== input) input.value = value ?? '';
      input.defaultValue = String(value ?? '');
    }
  }

  showPlaying(playing) {
    for (const item of this.list.querySelectorAll('.playing')) item.classList.remove('playing');
    this.list.querySelector(`[data-entry="${playing}"]`)?.classList.add('playing');
  }
}
