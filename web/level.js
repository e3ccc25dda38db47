// How loud the song is, as `vornel render` tells it: once the song has
// compiled and editing pauses, the whole song is rendered beside the player
// (by the renderer's engine), and its peak and the samples that wrap around
// (a mix beyond the 16-bit range, heard as distortion) are shown beside the
// compile state, with a level meter.

const PAUSE_MS = 2000;  // quiet after a compile before the song is measured

// A peak (the largest magnitude of a 16-bit sample, 0 to 32768) as the
// terminal writes it: "-8.1 dBFS".
export function levelText(peak) {
  return peak === 0 ? '-inf dBFS' : `${(20 * Math.log10(peak / 32768)).toFixed(1)} dBFS`;
}

export class LevelCheck {
  // measure(text): resolves with {peak, wrapped} of the whole song.
  constructor(measure) {
    this.measure = measure;
    this.timer = null;
    this.asked = 0;
    this.started = false;
    this.waiting = null;  // the text to measure once the page has started
    this.element = document.getElementById('level');
    this.meter = document.getElementById('level-meter');
    this.label = document.getElementById('level-text');
  }

  // The song text compiled: measured once editing pauses; until then the
  // last measure is shown as out of date.
  check(text) {
    if (!this.started) {
      this.waiting = text;
      return;
    }
    clearTimeout(this.timer);
    const asked = ++this.asked;
    this.element.classList.add('stale');
    this.timer = setTimeout(async () => {
      let answer;
      try {
        answer = await this.measure(text);
      } catch {
        return;  // a text that does not render is the compile state's to report
      }
      if (asked !== this.asked) return;
      if (answer.stale) this.check(text);  // it gave way to other work: measured again
      else if (answer.loaded) this.show(answer.peak, answer.wrapped);
    }, PAUSE_MS);
  }

  // The page has started: measuring from now on takes no cores from its
  // first sound.
  start() {
    this.started = true;
    if (this.waiting !== null) this.check(this.waiting);
    this.waiting = null;
  }

  show(peak, wrapped) {
    this.element.hidden = false;
    this.element.classList.remove('stale');
    this.element.classList.toggle('wraps', wrapped > 0);
    this.meter.value = peak / 32768;
    this.label.textContent = `peak ${levelText(peak)}` +
      (wrapped > 0 ? `, ${wrapped} ${wrapped === 1 ? 'sample' : 'samples'} wrapped around: lower the volume` : '');
    this.element.title = wrapped > 0
      ? 'The mix goes beyond the 16-bit range: those samples wrap around, heard as distortion'
      : 'The loudest sample of the whole song';
  }
}
