// window.vornel: the page's song, player and editor for scripts and tests.

import {changeChannel} from './channel_header.js';
import {theRenderer} from './engine_link.js';
import {errorText, piano, sampleRate, state, textBox} from './page_state.js';
import {compileNow, recordTyping, redo, setText, undo} from './song_document.js';
import {openSong} from './song_files.js';
import {audio, captured, heardAt} from './sound_output.js';
import {pause, play, seek, stop} from './transport.js';

function asSource(bytesOrText) {
  if (typeof bytesOrText === 'string') return bytesOrText;
  if (bytesOrText instanceof ArrayBuffer) return new Uint8Array(bytesOrText);
  return new Uint8Array(bytesOrText.buffer, bytesOrText.byteOffset, bytesOrText.byteLength);
}

// Channels as people count them, 1 to 8.
function channelIndex(channel) {
  if (!Number.isInteger(channel) || channel < 1 || channel > 8) throw new RangeError(`channels are 1 to 8, not ${channel}`);
  return channel - 1;
}

window.vornel = {
  // The whole song's samples, as `vornel render` gives them.
  async render(bytes) {
    const answer = await theRenderer().request({type: 'render', source: asSource(bytes), kind: 0});
    if (!answer.loaded) throw new Error(errorText(answer.error));
    window.vornel.lastRender = {milliseconds: answer.milliseconds, samples: answer.samples.length};
    return answer.samples;
  },
  // Loads a song block or text, shown in the editor, ready to play from
  // its start (one step of the undo history).
  async load(bytesOrText) {
    const source = asSource(bytesOrText);
    const answer = await openSong(source, 0, typeof source === 'string' ? 'song text' : 'song block',
                                  {autoplay: false});
    if (!answer.loaded) throw new Error(errorText(answer.error));
    return state.song;
  },
  // The song text as it stands in the text box.
  text: () => textBox.text,
  // A new song text, applied as the editor applies an edit after its
  // typing pause: the song goes on from where it is. Resolves with the
  // revision that will be heard.
  async edit(text) {
    recordTyping();
    setText(text, {label: 'edit', delay: null});
    const answer = await compileNow();
    if (!answer.loaded) throw new Error(errorText(answer.error));
    return {revision: answer.song.id};
  },
  undo: async () => undo(),
  redo: async () => redo(),
  play,
  pause: async () => pause(),
  stop,
  seek,
  mute: (channel, muted = true) => changeChannel(channelIndex(channel), {muted}),
  solo: (channel, soloed = true) => changeChannel(channelIndex(channel), {soloed}),
  // revision: which version of the song is heard (a new one with each
  // accepted edit or song loaded).
  position: () => ({
    order: state.position.order, row: state.position.row,
    seconds: state.position.sample / sampleRate, playing: state.playing, revision: state.position.song,
  }),
  // What leaves the sound output from now on (tests), until capture(false):
  // the song's rows and the output's blocks, into `captured`.
  capture(on = true) {
    if (on) {
      captured.rows.length = 0;
      captured.blocks.length = 0;
    }
    audio.node.port.postMessage({type: 'capture', on});
  },
  captured,
  // The sound output's port (tests listen to its reports).
  outputPort: () => audio.node.port,
  // ms from each piano key to its first sound leaving the output, and the
  // latency the audio context reports after it.
  keyToSound: () => ({times: [...piano.times], outputLatency: audio.context.outputLatency,
                      baseLatency: audio.context.baseLatency}),
  // When the revision's first row left the sound output (ms, as
  // performance.now() counts), or null.
  heardAt: (revision) => heardAt.get(revision) ?? null,
  firstSound: () => state.firstSound,
  ready: null,
};
