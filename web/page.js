// The page: a place to write songs and hear them. It plays a song through
// an AudioWorklet (sound_output.js, worklet.js) fed row by row by the
// engine in a worker (engine_link.js, engine.js), shows where it is
// (status.js, scope.js), mutes and solos channels (channel_header.js), and
// exports WAV files (wav_export.js). The song is its text
// (song_document.js): the grid (grid.js), the order list (order_list.js),
// the instrument panel (instruments.js) and the text box (text_box.js) all
// change the text, which is read at once by the engine's own reader in the
// page (song_text.js), compiled and heard (player_song.js), kept in the
// browser's storage (storage.js) and in one undo history (history.js).
// Songs are opened (song_files.js) and saved (saving.js) as files. The
// computer keyboard and MIDI play the instruments (piano.js, jam.js;
// page_keys.js routes the keys). window.vornel offers the same to scripts
// and tests (page_api.js).
//
// This module makes the parts, wires the controls, and starts the page.

import {showChannels} from './channel_header.js';
import {player, shareLibrary, theRenderer} from './engine_link.js';
import {noteField} from './field_note.js';
import {Grid} from './grid.js';
import {InstrumentPanel} from './instruments.js';
import {LevelCheck} from './level.js';
import {libraryInstruments} from './library.js';
import {OrderList} from './order_list.js';
import './page_api.js';
import {hear, pageKey, pianoKey, setEditing, setOctave, textKey} from './page_keys.js';
import {
  $, doc, grid, levels, piano, sampleRate, say, setParts, setSampleRate, settings, state, textBox, view,
} from './page_state.js';
import {Piano} from './piano.js';
import {loadSong} from './player_song.js';
import {save, saveMidi} from './saving.js';
import {drawViews} from './scope.js';
import {change, changed, readText, redo, showCompileError, showCompiled, undo, viewNow} from './song_document.js';
import {newSong, openExample, openFile, shippedSong, showLibrary} from './song_files.js';
import {startSongText} from './song_text.js';
import {audio, startAudio} from './sound_output.js';
import {showInstrument, showPlaying, showPosition, showView} from './status.js';
import {restoreSong} from './storage.js';
import {TextBox} from './text_box.js';
import * as edits from './text_edits.js';
import {pause, play, playFrom, playPattern, seek, setLoop, stop} from './transport.js';
import {exportWav} from './wav_export.js';

const EDIT_DELAY = 350;  // ms of quiet typing in the text box before it is compiled
const STARTING_SECONDS = 3;  // the sound the player has in hand while the page starts

function makeParts() {
  setParts({
    levels: new LevelCheck((text) => theRenderer().request({type: 'measure', source: text})),
    piano: new Piano({settings, onMidiNote: (note) => { if (grid.active()) grid.enterNote(note); }}),
    // Typing is read (and compiled) when it pauses.
    textBox: new TextBox({
      onTyped: () => changed(EDIT_DELAY),
      onKey: textKey,
    }),
    grid: new Grid({
      settings,
      onEdit: (cells, label) => change(label, (song) => edits.setCells(song, view.pattern, cells)),
      onRowClick: (row) => {
        if (view.entry !== null && state.loop.entry === null) seek(view.entry, row);
      },
    }),
    orderList: new OrderList({
      show: showView,
      play: (entry) => playFrom(entry, 0),
      change: (label, edit, newView) => change(label, edit, newView),
    }),
    instruments: new InstrumentPanel({
      settings,
      change: (label, edit, newView, coalesce) => change(label, edit, newView, coalesce),
      chosen: showInstrument,
      hear,
      failed: (error) => say(error.message, true),
    }),
  });
}

function wireTransport() {
  $('play').onclick = () => (state.playing ? pause() : play());
  $('stop').onclick = stop;
  $('previous').onclick = () => seek(Math.max(0, state.position.order - 1), 0);
  $('next').onclick = () => { if (!state.ended) seek(state.position.order + 1, 0); };
  $('play-row').onclick = () => playFrom(view.entry ?? 0, grid.cursor.row);
  $('play-pattern').onclick = playPattern;
  $('loop-song').onchange = (event) => {
    state.loop.song = event.target.checked;
    setLoop(state.loop.entry);
  };
  $('follow').onchange = (event) => {
    view.follow = event.target.checked;
    showPosition();
  };
}

function wireTools() {
  $('editing').onclick = () => setEditing(!settings.editing);
  $('octave-down').onclick = () => setOctave(settings.octave - 1);
  $('octave-up').onclick = () => setOctave(settings.octave + 1);
  $('step').onchange = (event) => {
    const step = Number(event.target.value);
    if (event.target.value !== '' && Number.isInteger(step) && step >= 0 && step <= 64) {
      settings.step = step;
      return;
    }
    noteField(event.target, `step: 0 to 64; ${event.target.value || 'nothing'} was not taken, it stays ${settings.step}.`);
    event.target.value = settings.step;
  };
  $('undo').onclick = undo;
  $('redo').onclick = redo;
}

function wireFiles() {
  $('new').onclick = newSong;
  $('shipped').onclick = shippedSong;
  $('save').onclick = save;
  $('save-midi').onclick = saveMidi;
  $('file').onchange = (event) => { if (event.target.files[0]) openFile(event.target.files[0]); event.target.value = ''; };
  $('export').onclick = exportWav;
  $('example').onchange = (event) => {
    const name = event.target.value;
    event.target.value = '';
    if (name) openExample(name);
  };
  document.addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dropping'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
}

function wireKeys() {
  document.addEventListener('keydown', pianoKey, true);
  document.addEventListener('keyup', (event) => piano.keyUp(event), true);
  addEventListener('blur', () => piano.releaseAll());
  document.addEventListener('keydown', pageKey);
}

function wire() {
  makeParts();
  wireTransport();
  wireTools();
  wireFiles();
  wireKeys();
  showChannels();
  showPlaying();
  setEditing(true);
  requestAnimationFrame(drawViews);
}

// The song kept in this browser comes back; else the shipped song plays as
// soon as the page is ready, where the browser lets a page start sound by
// itself (elsewhere the play button starts it). The editor's own reader of
// the text and the piano start after that: the first sound waits for
// neither, and while they start (and take the cores for a while) the
// player renders further ahead of the sound.
async function start() {
  wire();
  doc.shipped = await fetch('song.txt').then((response) => response.text());
  const kept = restoreSong();
  const text = kept ? kept.text : doc.shipped;
  doc.name = kept ? kept.name : 'the shipped song';
  doc.savedText = kept ? kept.savedText : doc.shipped;
  textBox.text = text;
  changed(null);
  await playFirstSong(text, kept);
  await startEditor(text);
}

async function playFirstSong(text, kept) {
  setSampleRate((await player.request({type: 'sample-rate'})).sampleRate);
  // A song that takes instruments from the library waits for it.
  if (/\blibrary\s+"/.test(text)) player.request({type: 'library', instruments: await libraryInstruments()});
  // The song loads while the sound output starts.
  const loading = loadSong(text, 1);
  await startAudio();
  performance.mark('vornel: sound output ready');
  const answer = await loading;
  performance.mark('vornel: song loaded');
  if (!answer.loaded) {
    showCompileError(answer.error);
    $('loading').hidden = true;
  } else if (kept) {
    showCompiled();
    say(`${kept.fromAnotherTab ? 'The newest song kept in this browser is back (each tab keeps its own).'
      : 'Your song was kept in this browser.'} “Shipped song” goes back to the song the page ships with.`);
    $('loading').hidden = true;
  } else if (audio.context.state === 'running') {
    showCompiled();
    await play();
  } else {
    showCompiled();
    $('loading').hidden = true;
    say('Press play (or space) to listen.');
  }
}

// The editor's reader, the library and the piano, once the song sounds.
async function startEditor(text) {
  await player.request({type: 'lead', samples: STARTING_SECONDS * sampleRate});
  await startSongText();
  shareLibrary(await libraryInstruments());
  readText();
  await showLibrary();
  doc.history.reset({text, name: doc.name, view: viewNow(), label: 'the start'});
  changed(null);
  const pianoStarted = piano.start(audio.node);
  piano.startMidi();
  pianoStarted.then(() => {
    player.request({type: 'lead', samples: 0});
    levels.start();
  });
}

window.vornel.ready = start().catch((error) => say(`vornel could not start: ${error.message}`, true));
