// The song text box: the text with its line numbers beside it, and the
// error of a text that does not read, which puts the caret where the error
// is when clicked.

const $ = (id) => document.getElementById(id);

export class TextBox {
  // onTyped(): the person changed the text; onKey(event): a key in the box
  // (true when it was used).
  constructor({onTyped, onKey}) {
    this.editor = $('editor');
    this.gutter = $('line-numbers');
    this.lines = 0;  // in the text
    this.shown = '';  // the numbers the gutter shows
    // Typing (or text pasted line by line) brings many input events: the
    // line numbers follow once a frame.
    this.numbering = false;
    this.editor.addEventListener('input', () => {
      this.lines = 0;
      this.numberSoon();
      onTyped();
    });
    this.editor.addEventListener('scroll', () => this.numberSoon());
    // The box grows and shrinks with the window and with what shows around
    // it (an error under it that goes away): the numbers fill it again.
    new ResizeObserver(() => this.numberSoon()).observe(this.editor);
    this.editor.addEventListener('keydown', (event) => {
      if (onKey(event)) event.preventDefault();
    });
    $('error').onclick = () => this.goToError();
  }

  get text() {
    return this.editor.value;
  }

  // Puts a new text in, keeping the caret and the scroll where they were
  // (as far as the text still reaches).
  set text(text) {
    if (text === this.editor.value) return;
    const {selectionStart, selectionEnd, scrollTop} = this.editor;
    this.editor.value = text;
    if (document.activeElement === this.editor) this.editor.setSelectionRange(selectionStart, selectionEnd);
    this.editor.scrollTop = scrollTop;
    this.lines = 0;
    this.numberSoon();
  }

  numberSoon() {
    if (this.numbering) return;
    this.numbering = true;
    requestAnimationFrame(() => {
      this.numbering = false;
      this.number();
    });
  }

  // The gutter shows the numbers of the lines in sight only, moved with the
  // text's scrolling: a long text costs nothing more.
  number() {
    if (!this.lines) this.lines = this.editor.value.split('\n').length;
    const style = getComputedStyle(this.editor);
    const lineHeight = parseFloat(style.lineHeight) || 17;
    const scrollTop = this.editor.scrollTop;
    const first = Math.floor(Math.max(0, scrollTop - parseFloat(style.paddingTop)) / lineHeight);
    const last = Math.min(this.lines, first + Math.ceil(this.editor.clientHeight / lineHeight) + 1);
    const shown = Array.from({length: Math.max(0, last - first)}, (_, i) => first + i + 1).join('\n');
    if (shown !== this.shown) {
      this.shown = shown;
      this.gutter.textContent = shown;
    }
    this.gutter.style.transform = `translateY(${first * lineHeight - scrollTop}px)`;
  }

  showError(error) {
    const box = $('error');
    box.hidden = false;
    box.textContent = `line ${error.line}, column ${error.column}: ${error.message}`;
    box.dataset.line = error.line;
    box.dataset.column = error.column;
  }

  hideError() {
    $('error').hidden = true;
  }

  // The caret goes where the error is (a caret, not a selection, so the
  // next key typed adds to the text rather than replacing a character).
  goToError() {
    const box = $('error');
    const line = Number(box.dataset.line);
    const column = Number(box.dataset.column);
    if (!line) return;
    const lines = this.editor.value.split('\n');
    let offset = 0;
    for (let i = 0; i < line - 1 && i < lines.length; i++) offset += lines[i].length + 1;
    offset += column - 1;
    this.editor.focus();
    this.editor.setSelectionRange(offset, offset);
    const lineHeight = parseFloat(getComputedStyle(this.editor).lineHeight) || 17;
    this.editor.scrollTop = Math.max(0, (line - 5) * lineHeight);
  }
}
