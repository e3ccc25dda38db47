// One history of the song for undo and redo: every change of the song text
// (grid edits, typing in the text box, the instrument panel, the order
// list, opening a file) is a step. A step keeps the whole text, the name
// the song goes by and where the editor stood, so undoing it brings all
// three back.

const MOST_STEPS = 500;
const MOST_CHARACTERS = 32 * 1024 * 1024;  // about 64 MB of texts kept

export class History {
  constructor() {
    this.steps = [];  // {text, name, view, label, coalesce}
    this.at = -1;  // the step the song stands at
  }

  // Starts over from one step (a new page or storage restored).
  reset(step) {
    this.steps = [step];
    this.at = 0;
  }

  current() {
    return this.steps[this.at];
  }

  // A new step after the current one; the steps that were undone are gone.
  // A step with the text of the current one only updates where the editor
  // stands.
  // Steps with the same `coalesce` key one after the other (the moves of a
  // slider) make one step.
  record(step) {
    const current = this.current();
    if (current && current.text === step.text && current.name === step.name) {
      current.view = step.view;
      return false;
    }
    if (step.coalesce && current && current.coalesce === step.coalesce && this.at > 0 && !this.canRedo()) {
      Object.assign(current, step);
      return false;
    }
    this.steps.splice(this.at + 1, this.steps.length, step);
    this.at = this.steps.length - 1;
    this.trim();
    return true;
  }

  trim() {
    let characters = this.steps.reduce((sum, step) => sum + step.text.length, 0);
    while (this.steps.length > 1 && (this.steps.length > MOST_STEPS || characters > MOST_CHARACTERS)) {
      characters -= this.steps.shift().text.length;
      this.at -= 1;
    }
  }

  canUndo() { return this.at > 0; }
  canRedo() { return this.at < this.steps.length - 1; }

  // The step to go back to, with the label of the step undone and where the
  // editor stood for it (so the undo shows the place it changes); null when
  // there is none.
  undo() {
    if (!this.canUndo()) return null;
    const undone = this.steps[this.at];
    this.at -= 1;
    return {...this.steps[this.at], label: undone.label, view: undone.view};
  }

  redo() {
    if (!this.canRedo()) return null;
    this.at += 1;
    return this.steps[this.at];
  }
}
