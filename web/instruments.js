// The instrument panel: the song's instruments with their names (the
// comment that ends an instrument's first line in the text), the chosen
// one's tree of nodes with every parameter as a field and a slider that
// write into the text, a button to hear it, its name, and new instruments
// made from a few starting points or the library's instruments. The kinds,
// their parameters and ranges come from the engine's table
// (song/node_kinds.h).

import {noteField} from './field_note.js';
import {floatText, nodeKinds} from './song_text.js';
import * as edits from './text_edits.js';

const $ = (id) => document.getElementById(id);
const two = (n) => String(n).padStart(2, '0');

// Starting points for new instruments, as the song text writes a tree.
export const TEMPLATES = {
  'plucked saw': `amplify gain=0.3 {
  0: adsr attack=60 decay=6000 sustain=0.25 release=4000 {
    0: osc saw freq=440 h1=1 h2=0.5 h3=0.33 h4=0.25 { 1: pitch }
  }
}`,
  'soft sine': `amplify gain=0.35 {
  0: adsr attack=2000 decay=8000 sustain=0.6 release=9000 {
    0: osc sine freq=440 h1=1 h2=0.3 h3=0.1 { 1: pitch }
  }
}`,
  'square bass': `amplify gain=0.3 {
  0: adsr attack=40 decay=4000 sustain=0.5 release=2500 {
    0: osc square freq=440 h1=1 { 1: pitch }
  }
}`,
  'noise drum': `amplify gain=0.4 {
  0: adsr attack=15 decay=4500 sustain=0 release=200 {
    0: sum gain=1 {
      0: noise amplitude=0.5
      1: osc sine freq=440 h1=1 h2=0.5 { 1: pitch }
    }
  }
}`,
};

// The library instrument that instrument statement is, as `library
// "NAME"` names it; null for any other.
function libraryName(song, instrument) {
  return song.text.slice(instrument.at[0], instrument.at[1]).match(/^instrument\s+\d+\s*=\s*library\s+"([^"]+)"/)?.[1] ??
    null;
}

// What the panel shows of an instrument without a tree of its own: its
// tree comes from the library, to be changed there or written out.
function libraryNote(song, instrument) {
  const name = libraryName(song, instrument);
  if (name === null) return [];
  const note = document.createElement('p');
  note.className = 'library-note';
  note.textContent = `library "${name}": its tree is the library's. To change it here, add it from the library ` +
    'with new (its tree is then copied into the song).';
  return [note];
}

// The note the hear button plays: A-4.
const HEAR_NOTE = 57;
const HEAR_MS = 700;

export class InstrumentPanel {
  // settings.instrument: the current instrument (from 1; 0 for none).
  // change(label, edit, view, coalesce): edit(song) gives the new text;
  // edits with the same `coalesce` key in a row make one undo step.
  // chosen(): the current instrument changed. hear(note, ms): plays it.
  // failed(error): a library instrument could not be read.
  constructor({settings, change, chosen, hear, failed}) {
    this.settings = settings;
    this.failed = failed;
    this.change = change;
    this.chosen = chosen;
    this.hear = hear;
    this.song = null;
    this.shape = '';  // the shown tree's kinds and links: rebuilt when they change
    const templates = $('instrument-template');
    for (const name of Object.keys(TEMPLATES)) templates.append(new Option(name, name));
    $('instrument-add').onclick = () => this.add(templates.value).catch((error) => this.failed(error));
    $('instrument-list').addEventListener('click', (event) => {
      const item = event.target.closest('[data-instrument]');
      if (item) this.choose(Number(item.dataset.instrument));
    });
    $('instrument-list').addEventListener('keydown', (event) => {
      if (this.key(event)) {
        event.preventDefault();
        event.stopPropagation();
      }
    });
    $('instrument-hear').onclick = () => this.hear(HEAR_NOTE, HEAR_MS);
    $('instrument-name').onchange = (event) => {
      const index = this.settings.instrument - 1;
      this.change('rename instrument', (song) => edits.renameInstrument(song, index, event.target.value));
    };
  }

  choose(instrument) {
    this.settings.instrument = instrument;
    this.chosen();
    if (this.song) this.show(this.song);
  }

  // The next (+1) or previous (-1) instrument becomes the current one.
  step(by) {
    const count = this.song?.instruments.length ?? 0;
    if (count === 0) return;
    this.choose(Math.max(1, Math.min(count, this.settings.instrument + by)));
  }

  // Keys on the list: the arrows choose the next or previous instrument,
  // Home and End the first and last.
  key(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return false;
    switch (event.key) {
      case 'ArrowUp': case 'ArrowLeft': this.step(-1); return true;
      case 'ArrowDown': case 'ArrowRight': this.step(1); return true;
      case 'Home': this.step(-256); return true;
      case 'End': this.step(256); return true;
      default: return false;
    }
  }

  // The library's instruments as further starting points: `treeOf(name)`
  // gives the tree of one.
  library(instruments, treeOf) {
    if (instruments.length === 0) return;
    this.treeOf = treeOf;
    const group = document.createElement('optgroup');
    group.label = 'library';
    for (const {name, kind, description} of instruments) {
      const option = new Option(`${name} (${kind})`, `library:${name}`);
      option.title = description;
      group.append(option);
    }
    $('instrument-template').append(group);
  }

  async add(template) {
    const number = this.song.instruments.length + 1;
    if (number > 255) return;
    const name = template.replace(/^library:/, '');
    const tree = name === template ? TEMPLATES[template] : await this.treeOf(name);
    this.settings.instrument = number;
    this.change('new instrument', (song) => edits.addInstrument(song, tree, name));
    this.chosen();
  }

  show(song) {
    this.song = song;
    if (this.settings.instrument > song.instruments.length) {
      this.settings.instrument = song.instruments.length;
      this.chosen();
    }
    if (this.settings.instrument === 0 && song.instruments.length > 0) {
      this.settings.instrument = 1;
      this.chosen();
    }
    const items = song.instruments.map((instrument, index) => {
      const item = document.createElement('div');
      item.setAttribute('role', 'option');
      item.dataset.instrument = index + 1;
      item.id = `instrument-${index + 1}`;
      const fallback = instrument.nodes.length ? '' : libraryName(song, instrument) ?? '(empty)';
      item.textContent = `${two(index + 1)} ${instrument.name || fallback}`;
      if (index + 1 === this.settings.instrument) item.setAttribute('aria-selected', 'true');
      return item;
    });
    $('instrument-list').replaceChildren(...items);
    const list = $('instrument-list');
    if (song.instruments.length) list.setAttribute('aria-activedescendant', `instrument-${this.settings.instrument}`);
    else list.removeAttribute('aria-activedescendant');
    const instrument = song.instruments[this.settings.instrument - 1];
    $('instrument-detail').hidden = !instrument;
    if (!instrument) return;
    const name = $('instrument-name');
    if (document.activeElement !== name) name.value = instrument.name;
    const shape = `${this.settings.instrument}:` +
      instrument.nodes.map((node) => `${node.type}/${node.inputs.join(',')}`).join(';');
    if (shape !== this.shape) {
      this.shape = shape;
      $('instrument-tree').replaceChildren(...(instrument.nodes.length ? [this.tree(instrument, 0, null)]
        : libraryNote(song, instrument)));
    }
    this.values(instrument);
  }

  // Node `index` and its inputs, as nested lists.
  tree(instrument, index, input) {
    const node = instrument.nodes[index];
    const kind = nodeKinds().get(node.type);
    const item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    item.setAttribute('aria-expanded', 'true');
    const head = document.createElement('div');
    head.className = 'node-kind';
    head.textContent = input === null ? kind.name : `${input.number} ${input.name}: ${kind.name}`;
    item.append(head);
    if (kind.parameters.length) {
      const fields = document.createElement('div');
      fields.className = 'parameters';
      kind.parameters.forEach((parameter, p) => fields.append(this.field(index, kind, parameter, p)));
      item.append(fields);
    }
    const children = node.inputs.map((child, number) => [child, number]).filter(([child]) => child >= 0);
    if (children.length) {
      const group = document.createElement('ul');
      group.setAttribute('role', 'group');
      for (const [child, number] of children) {
        group.append(this.tree(instrument, child, {number, name: kind.inputs[number] || 'not read'}));
      }
      item.append(group);
    }
    if (input !== null) return item;
    const root = document.createElement('ul');
    root.setAttribute('role', 'tree');
    root.setAttribute('aria-label', 'Instrument tree');
    root.append(item);
    return root;
  }

  field(node, kind, parameter, p) {
    const label = document.createElement('label');
    label.textContent = parameter.name;
    label.title = parameter.unit + (parameter.optional ? ' (optional: leave empty to leave it out)' : '');
    const text = document.createElement('input');
    text.type = 'text';
    text.dataset.node = node;
    text.dataset.parameter = p;
    text.setAttribute('aria-label', `${kind.name} ${parameter.name}`);
    const slider = document.createElement('input');
    slider.type = 'range';
    slider.min = parameter.low;
    slider.max = parameter.high;
    slider.step = parameter.whole ? Math.max(1, Math.round((parameter.high - parameter.low) / 1000)) : (parameter.high - parameter.low) / 1000;
    slider.dataset.node = node;
    slider.dataset.parameter = p;
    slider.setAttribute('aria-label', `${kind.name} ${parameter.name}`);
    const write = (value, coalesce) => {
      const instrument = this.settings.instrument - 1;
      this.change(`${parameter.name}`, (song) => edits.setParameter(song, instrument, node, kind, p, value), null,
                  coalesce);
    };
    text.onchange = () => {
      const value = text.value.trim();
      if (value === '') {
        if (!parameter.required) write(null);
        return;
      }
      const number = Number(value);
      if (!Number.isFinite(number) || (parameter.whole && (number < 0 || !Number.isInteger(number)))) {
        noteField(text, `${parameter.name}: ${parameter.whole ? 'a whole number' : 'a number'}; ${value} was not ` +
          `taken, it stays ${text.defaultValue || 'not set'}.`);
        text.value = text.defaultValue;
        return;
      }
      write(parameter.whole ? String(number) : floatText(number));
    };
    slider.oninput = () => {
      const number = Number(slider.value);
      write(parameter.whole ? String(Math.round(number)) : floatText(number),
            `${this.settings.instrument}:${node}:${p}`);
    };
    const row = document.createElement('div');
    row.className = 'parameter';
    row.append(label, text, slider);
    return row;
  }

  // Puts the instrument's values into the fields (not into one being typed
  // in).
  values(instrument) {
    for (const input of $('instrument-tree').querySelectorAll('input')) {
      const value = instrument.nodes[Number(input.dataset.node)]?.values[Number(input.dataset.parameter)] ?? null;
      if (input.type === 'range') {
        if (document.activeElement !== input) input.value = value === null ? input.min : Number(value);
      } else {
        input.defaultValue = value ?? '';
        if (document.activeElement !== input) input.value = value ?? '';
        input.placeholder = value === null ? 'not set' : '';
      }
    }
  }
}
