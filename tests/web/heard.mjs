// What the page's sound output reports, and how soon things are heard:
// helpers of the browser tests and of measure.mjs. They work with the
// reports of the page's sound output (window.vornel.outputPort()) and its
// editor, as a listener would.

import assert from 'node:assert/strict';

// Records in the page every report of the sound output (where the sound
// is, which revision, how many gaps so far) with its time, in
// window.heardLog.
export async function logWhatIsHeard(page) {
  await page.evaluate(() => {
    window.heardLog = [];
    const port = window.vornel.outputPort();
    const original = port.onmessage;
    port.onmessage = (event) => {
      if (event.data.type === 'position') window.heardLog.push({...event.data, time: performance.now()});
      original(event);
    };
  });
}

// Plays the shipped song from order entry `entry` until row `row` is heard
// (within `timeout` ms).
export async function playAt(page, entry, row, timeout = 30000) {
  await page.evaluate((entry) => window.vornel.seek(entry, 0), entry);
  await page.waitForFunction(([entry, row]) => {
    const heard = window.heardLog.at(-1);
    return heard && heard.order === entry && heard.row >= row && window.vornel.position().playing;
  }, [entry, row], {timeout, polling: 20});
}

// Runs `act` (a function, run in the page with `argument`) and waits until
// the sound output reports what `heard` (a function of a report and
// `argument`, run in the page) accepts: the milliseconds between, that
// report, and the gaps the sound had meanwhile.
export async function timeUntilHeard(page, act, heard, argument) {
  return page.evaluate(async ([act, heard, argument]) => {
    const accepts = new Function('report', 'argument', `return (${heard})(report, argument);`);
    const gapsBefore = window.heardLog.at(-1).gaps;
    const from = window.heardLog.length;
    const began = performance.now();
    await new Function('argument', `return (${act})(argument);`)(argument);
    while (performance.now() - began < 30000) {
      const report = window.heardLog.slice(from).find((entry) => accepts(entry, argument));
      if (report) return {ms: report.time - began, report, gaps: report.gaps - gapsBefore};
      await new Promise((done) => setTimeout(done, 2));
    }
    throw new Error('not heard within 30 s');
  }, [act.toString(), heard.toString(), argument]);
}

// The text with the first note of the pattern that entry `entry` plays
// changed, in its row 0, which has been heard already: the edited song
// renders that entry again from its start up to the row heard.
export function withPatternEdited(source, entry) {
  const order = /^order (.*)$/m.exec(source)[1].split(' ').map(Number);
  const pattern = new RegExp(`(^pattern ${order[entry]} rows=.*\\n00 \\| )([A-G][-#])(\\d)`, 'm');
  assert.match(source, pattern);
  return source.replace(pattern, (all, head, note, octave) => `${head}${note}${(Number(octave) + 1) % 8}`);
}

// Puts `text` into the editor as a last keystroke does, and times until
// another version of the song than the one heard before is heard (the
// editor's typing pause included).
export async function timeEditHeard(page, text) {
  const revision = await page.evaluate(() => window.heardLog.at(-1).song);
  return timeUntilHeard(page, ({text}) => {
    const editor = document.getElementById('editor');
    editor.value = text;
    editor.dispatchEvent(new Event('input'));
  }, (report, {revision}) => report.song !== revision, {text, revision});
}
