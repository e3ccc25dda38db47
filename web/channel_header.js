// The grid's channel header: each channel's mute and solo buttons, and
// which channels are heard.

import {player} from './engine_link.js';
import {$, state} from './page_state.js';

export async function changeChannel(channel, change) {
  if ('muted' in change) state.muted[channel] = change.muted;
  if ('soloed' in change) state.soloed[channel] = change.soloed;
  // Before the stream sounds, exact; while it plays, a short fade.
  const answer = await player.request({type: 'channel', channel, ...change, exact: !state.heard});
  state.audible = answer.audible;
  showChannels();
}

export function showChannels() {
  const header = $('channels');
  if (!header.children.length) makeHeader(header);
  for (let channel = 0; channel < 8; channel++) showChannel(header.children[channel + 1], channel);
}

function makeHeader(header) {
  header.append(Object.assign(document.createElement('span'), {textContent: 'row'}));
  header.firstChild.setAttribute('role', 'columnheader');
  for (let channel = 0; channel < 8; channel++) {
    const box = document.createElement('div');
    box.className = 'channel';
    box.setAttribute('role', 'columnheader');
    const name = Object.assign(document.createElement('span'), {className: 'name', textContent: `ch ${channel + 1}`});
    const mute = Object.assign(document.createElement('button'), {textContent: 'M', title: `Mute channel ${channel + 1}`});
    const solo = Object.assign(document.createElement('button'), {textContent: 'S', title: `Solo channel ${channel + 1}`});
    mute.dataset.role = 'mute';
    solo.dataset.role = 'solo';
    mute.setAttribute('aria-label', `Mute channel ${channel + 1}`);
    solo.setAttribute('aria-label', `Solo channel ${channel + 1}`);
    mute.onclick = () => changeChannel(channel, {muted: !state.muted[channel]});
    solo.onclick = () => changeChannel(channel, {soloed: !state.soloed[channel]});
    box.append(name, mute, solo);
    header.append(box);
  }
}

function showChannel(box, channel) {
  box.classList.toggle('silent', !state.audible[channel]);
  const mute = box.querySelector('[data-role=mute]');
  mute.classList.toggle('on', state.muted[channel]);
  mute.setAttribute('aria-pressed', String(state.muted[channel]));
  // Muted and soloed: the solo wins, and the channel plays.
  const overruled = state.muted[channel] && state.soloed[channel];
  mute.classList.toggle('overruled', overruled);
  mute.title = overruled ? `Channel ${channel + 1} is muted, but its solo wins: it plays`
    : `Mute channel ${channel + 1}`;
  const solo = box.querySelector('[data-role=solo]');
  solo.classList.toggle('on', state.soloed[channel]);
  solo.setAttribute('aria-pressed', String(state.soloed[channel]));
}
