// The WAV export: the whole song rendered by the renderer's engine as it
// is now, with the channels muted that are muted, downloaded as a file.

import {theRenderer} from './engine_link.js';
import {$, doc, errorText, say, state, textBox} from './page_state.js';
import {download, fileBase} from './saving.js';
import {formatTime} from './status.js';

export async function exportWav() {
  if (doc.error || !doc.song) {
    say('The song text does not read: mend it first.', true);
    return;
  }
  const button = $('export');
  button.disabled = true;
  const silent = state.audible.some((audible) => !audible);
  try {
    const answer = await theRenderer().request(
      {type: 'render', source: textBox.text, kind: 1, audible: state.audible}, [],
      (progress) => say(`rendering: order entry ${progress.order} of ${progress.of}`));
    if (!answer.loaded) throw new Error(errorText(answer.error));
    const name = `${fileBase()}.wav`;
    // The samples are little-endian, as on every machine that runs browsers.
    download(name, [answer.wavHeader, answer.samples], 'audio/wav');
    say(`${name}: ${formatTime(answer.samples.length)}` + (silent ? ', without the muted channels' : ''));
  } catch (error) {
    say(`export failed: ${error.message}`, true);
  } finally {
    button.disabled = false;
  }
}
