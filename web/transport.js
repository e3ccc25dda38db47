// Transport: play, pause, stop, jumps, playing from a row, and the loops
// (one order entry over and over, or the whole song).

import {player} from './engine_link.js';
import {$, doc, say, state, view} from './page_state.js';
import {audio} from './sound_output.js';
import {showPlaying, showPosition} from './status.js';

export async function play() {
  if (!state.song) return;
  if (audio.context.state !== 'running') await audio.context.resume();
  if (state.ended) await seek(0, 0);
  if (!state.playing) state.playStart = {order: state.position.order, row: state.position.row};
  state.playing = true;
  audio.node.port.postMessage({type: 'play'});
  showPlaying();
  say('');
}

export function pause() {
  state.playing = false;
  audio.node.port.postMessage({type: 'pause'});
  showPlaying();
}

// Stops and goes back to where play started.
export async function stop() {
  pause();
  await setLoop(null);
  if (state.playStart) await seek(state.playStart.order, state.playStart.row);
}

export async function seek(order, row) {
  say('seeking…');
  const answer = await player.request({type: 'seek', order, row});
  moved(answer.position);
  say('');
}

// Plays from an entry's row; the grid follows.
export async function playFrom(order, row) {
  view.follow = true;
  $('follow').checked = true;
  await seek(order, row);
  state.playStart = {order, row};
  if (!state.playing) await play();
  state.playStart = {order, row};
}

// Plays the entry shown over and over (again: back to playing on).
export async function playPattern() {
  if (state.loop.entry !== null) {
    await setLoop(null);
    return;
  }
  const entry = view.entry ?? doc.song?.order.indexOf(view.pattern);
  if (entry === undefined || entry < 0) {
    say('This pattern is not in the order list: add an entry that plays it to loop it.');
    return;
  }
  await setLoop(entry);
  await playFrom(entry, 0);
}

export async function setLoop(entry) {
  state.loop.entry = entry;
  $('play-pattern').setAttribute('aria-pressed', String(entry !== null));
  await player.request({type: 'loop', entry, song: state.loop.song});
}

// After a seek or a load: the stream starts at `position`.
export function moved(position) {
  state.ended = position.ended;
  state.heard = false;
  state.position = {
    order: position.order, row: position.row, sample: position.sample, song: state.song.id,
  };
  showPosition();
  showPlaying();
}
