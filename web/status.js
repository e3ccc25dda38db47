// What the page shows of the song: the status line (order entry, pattern,
// row, time), the grid and the order list following the song heard, the
// song read from the text, the instrument chosen and the play button.

import {$, doc, grid, instruments, orderList, sampleRate, settings, state, view} from './page_state.js';

export function formatTime(samples) {
  const tenths = Math.floor(samples / (sampleRate / 10));
  const seconds = Math.floor(tenths / 10);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}.${tenths % 10}`;
}

const two = (n) => String(n).padStart(2, '0');

export function showSong(song) {
  state.song = song;
  $('total').textContent = formatTime(song.totalSamples);
  showPosition();
}

// The status shows the song heard; the grid follows it when asked to.
export function showPosition() {
  const song = state.song;
  if (!song) return;
  const {order, row, sample} = state.position;
  const entry = Math.min(order, song.order.length - 1);
  const pattern = song.order[entry];
  if (!song.patterns[pattern]) return;
  $('order').textContent = `${two(entry)}/${two(song.order.length - 1)}`;
  $('pattern').textContent = two(pattern);
  $('row').textContent = `${two(row)}/${two(song.patterns[pattern].length - 1)}`;
  $('time').textContent = formatTime(sample);
  if (doc.song && grid) followSong(entry, pattern, row);
}

function followSong(entry, pattern, row) {
  if (view.follow && state.playing && view.entry !== entry && entry < doc.song.order.length) {
    view.entry = entry;
    view.pattern = doc.song.order[entry];
    refresh();
  }
  const shown = view.entry !== null ? view.entry === entry : view.pattern === pattern;
  grid.showPlaying(shown ? row : -1, view.follow && state.playing);
  orderList.showPlaying(entry);
}

// Shows the song read from the text: the grid, the order list, the
// instruments.
export function refresh() {
  const song = doc.song;
  if (!song) return;
  if (view.entry !== null && view.entry >= song.order.length) view.entry = song.order.length - 1;
  if (view.entry !== null) view.pattern = song.order[view.entry];
  if (!song.patterns[view.pattern]) view.pattern = 0;
  if (song.patterns.length) grid.show(song, view.pattern);
  const playing = state.song ? Math.min(state.position.order, state.song.order.length - 1) : -1;
  orderList.show(song, view, playing);
  instruments.show(song);
  showInstrument();
}

// Shows an entry or a pattern in the grid, chosen by the person (the grid
// stops following the song).
export function showView(next, chosen) {
  Object.assign(view, next);
  if (chosen && state.playing) {
    view.follow = false;
    $('follow').checked = false;
  }
  refresh();
  showPosition();
}

export function showInstrument() {
  const instrument = doc.song?.instruments[settings.instrument - 1];
  $('current-instrument').textContent = instrument ? `${two(settings.instrument)} ${instrument.name}`.trim() : '--';
}

export function showPlaying() {
  $('play-icon').setAttribute('d', state.playing ? 'M3 2h4v12H3zM9 2h4v12H9z' : 'M4 2v12l10-6z');
  $('play').title = state.playing ? 'Pause (space)' : 'Play (space)';
}
