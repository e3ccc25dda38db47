// The song in the player: loading a song, an edited text taking over where
// the sound is, and the player's news of it.

import {player} from './engine_link.js';
import {state} from './page_state.js';
import {showCompileError, showCompiled} from './song_document.js';
import {showSong} from './status.js';
import {moved, seek, setLoop} from './transport.js';

// Loads a song into the player. position: where to go on (else the
// start); edit: an edited version of the song, which takes over at the
// sample being heard once it has been rendered up to there, the song
// playing on meanwhile.
export async function loadSong(source, kind, {position = null, edit = false} = {}) {
  const answer = await player.request({type: edit ? 'edit' : 'load', source, kind, position});
  if (!answer.loaded) return answer;
  state.songs.set(answer.song.id, answer.song);
  state.latest = answer.song.id;
  for (const id of state.songs.keys()) if (id < answer.song.id - 4) state.songs.delete(id);
  if (!answer.chasing) {
    showSong(answer.song);
    moved(answer.position);
  }
  return answer;
}

// Unasked news from the player: an edited song has taken over.
export function fromPlayer(event) {
  if (event.type === 'switched' && state.songs.has(event.song)) {
    showSong(state.songs.get(event.song));
    if (event.position.ended) moved(event.position);
  }
}

let editsSent = 0;

// The player takes the text as the song to hear, going on from the sample
// being heard: the edited song takes over there without a gap once it has
// been rendered up to it (from the resume points the edit left alone). An
// order list now too short for the place goes on from its last entry; a
// song heard to its end waits at its start.
export async function compileText(text, song) {
  const edit = ++editsSent;
  const endings = state.endings;
  let options = state.ended ? {} : {edit: true, position: {order: state.position.order, row: state.position.row}};
  if (options.position && options.position.order >= song.order.length) {
    options = {position: {order: song.order.length - 1, row: 0}};
  }
  if (state.loop.entry !== null && state.loop.entry >= song.order.length) await setLoop(null);
  const answer = await loadSong(text, 1, options);
  if (edit !== editsSent) return answer;
  if (!answer.loaded) {
    showCompileError(answer.error);
    return answer;
  }
  showCompiled();
  if (state.endings !== endings && !answer.chasing) await seek(0, 0);
  return answer;
}
