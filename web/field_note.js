// A note under a field on what it did not take of what was typed into it
// ("tempo: 1 to 65535; 99999 was not taken, it stays 120."), so that nothing is
// fixed silently. The field is marked invalid, and the note shown, until the
// field is typed in again, or for some seconds.

const SHOWN_MS = 10000;
let note = null;
let noted = null;
let timer = null;

function noteElement() {
  if (!note) {
    note = Object.assign(document.createElement('div'), {id: 'field-note', hidden: true});
    note.setAttribute('role', 'alert');
    document.body.append(note);
  }
  return note;
}

function clearFieldNote(input = noted) {
  if (!input || input !== noted) return;
  input.removeAttribute('aria-invalid');
  input.removeAttribute('aria-errormessage');
  noteElement().hidden = true;
  noted = null;
}

export function noteField(input, text) {
  clearFieldNote();
  const element = noteElement();
  element.textContent = text;
  element.hidden = false;
  const box = input.getBoundingClientRect();
  element.style.left = `${Math.max(4, box.left + scrollX)}px`;
  element.style.top = `${box.bottom + scrollY + 4}px`;
  input.setAttribute('aria-invalid', 'true');
  input.setAttribute('aria-errormessage', 'field-note');
  input.addEventListener('input', () => clearFieldNote(input), {once: true});
  noted = input;
  clearTimeout(timer);
  timer = setTimeout(() => clearFieldNote(input), SHOWN_MS);
}
