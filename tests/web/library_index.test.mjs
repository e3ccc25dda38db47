// The library's index, written while building (by the native build's
// library_index, or VORNEL_LIBRARY_INDEXER): JSON that any reader takes, with
// every heading as the file writes it, control characters and all.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

// Needs no browser: the source tree found from here.
const songFile = (...parts) => join(fileURLToPath(new URL('../..', import.meta.url)), ...parts);

const indexer = process.env.VORNEL_LIBRARY_INDEXER || songFile('build/library_index');

// The index of `library`, written into `folder` and read back.
function index(library, folder) {
  const out = join(folder, 'index.json');
  // The WebAssembly build's indexer runs under Node.js.
  const [program, args] = indexer.endsWith('.js') ? [process.execPath, [indexer]] : [indexer, []];
  execFileSync(program, [...args, library, out]);
  return JSON.parse(readFileSync(out, 'utf8'));
}

test('a heading with a tab, control characters and letters beyond ASCII comes back exactly', () => {
  const folder = mkdtempSync(join(tmpdir(), 'library-index-'));
  try {
    const descriptions = {
      'pad-warm': 'Gänsefüße\tim Schnee, "warm" \\ weich',
      'lead-bell': 'ベル\u0001\u001f and 🎹',
    };
    mkdirSync(join(folder, 'instruments'));
    for (const [name, description] of Object.entries(descriptions)) {
      writeFileSync(join(folder, 'instruments', `${name}.txt`), `# ${name} (lead): ${description}\ninstrument 1 = pitch\n`);
    }
    const got = index(folder, folder);
    assert.deepEqual(got, {
      instruments: [
        {name: 'lead-bell', kind: 'lead', description: descriptions['lead-bell'], file: 'instruments/lead-bell.txt'},
        {name: 'pad-warm', kind: 'lead', description: descriptions['pad-warm'], file: 'instruments/pad-warm.txt'},
      ],
      songs: [],
      templates: [],
    });
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
});

test('the shipped library is indexed whole', () => {
  const library = songFile('library');
  const folder = mkdtempSync(join(tmpdir(), 'library-index-'));
  try {
    const got = index(library, folder);
    for (const part of ['instruments', 'songs', 'templates']) {
      const files = readdirSync(join(library, part)).filter((name) => name.endsWith('.txt')).sort();
      assert.deepEqual(got[part].map((entry) => entry.file), files.map((name) => `${part}/${name}`));
      for (const entry of got[part]) {
        const heading = readFileSync(join(library, entry.file), 'utf8').split('\n')[0];
        assert.equal(heading, `# ${entry.name} (${entry.kind}): ${entry.description}`);
      }
    }
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
});
