// The sound output: an AudioWorklet (worklet.js) that plays the rows the
// player's engine sends it, and what it tells the page: where the sound
// is, when it first sounds, the song's end, a piano note's first sound,
// and (for tests) what it played.

import {player} from './engine_link.js';
import {$, piano, sampleRate, state} from './page_state.js';
import {showPlaying, showPosition, showSong} from './status.js';

export let audio = null;  // {context, node, analyser}

export async function startAudio() {
  const context = new AudioContext({sampleRate, latencyHint: 'interactive'});
  await context.audioWorklet.addModule('worklet.js');
  const node = new AudioWorkletNode(context, 'vornel-output', {numberOfInputs: 0, outputChannelCount: [1]});
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  analyser.smoothingTimeConstant = 0;
  node.connect(context.destination);
  node.connect(analyser);
  const channel = new MessageChannel();
  node.port.postMessage({type: 'worker', port: channel.port2}, [channel.port2]);
  node.port.onmessage = (event) => fromOutput(event.data);
  audio = {context, node, analyser};
  await player.request({type: 'port', port: channel.port1}, [channel.port1]);
}

export const captured = {rows: [], blocks: []};
export const heardAt = new Map();  // revision -> when its first row left the output (ms)

function fromOutput(message) {
  const handle = {
    'position': heardPosition,
    'sounding': sounding,
    'ended': ended,
    'paused': showPlaying,
    'jam-sounding': (message) => piano.sounded(message.id, message.frame),
    'captured-row': (message) => captured.rows.push(message),
    'captured': (message) => captured.blocks.push(message),
  }[message.type];
  if (handle) handle(message);
}

function heardPosition(message) {
  if (!state.song) return;
  state.position = {order: message.order, row: message.row, sample: message.sample, song: message.song};
  if (!heardAt.has(message.song)) heardAt.set(message.song, performance.now());
  if (message.song !== state.song.id && state.songs.has(message.song)) showSong(state.songs.get(message.song));
  showPosition();
}

function sounding() {
  state.heard = true;
  if (state.firstSound === null) {
    state.firstSound = performance.now();
    performance.mark('vornel: first sound');
    $('loading').hidden = true;
    console.log(`vornel: first sound ${state.firstSound.toFixed(0)} ms after the page opened`);
  }
}

function ended() {
  state.playing = false;
  state.ended = true;
  state.endings += 1;
  // The song that ended may be one an edit has replaced since.
  if (state.songs.has(state.latest)) showSong(state.songs.get(state.latest));
  state.position = {...state.position, sample: state.song.totalSamples};
  showPosition();
  showPlaying();
}
