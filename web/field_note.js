// A note under a field on what it did not take of what was typed into it
// ("tempo is 1 to 65535: 99999 was not taken"), so that nothing is fixed
// silently. The field is marked invalid until the next value it takes, or
// until it is typed in again.

let note = null;
let noted = null;

function noteElement() {
  if (!note) {
    note = Object.assign(document.createElement('div'), {id: 'field-note', hidden: true});
    note.setAttribute('role', 'alert');
    document.body.append(note);
  }
  return note;
}

export function clearFieldNote(input = noted) {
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
}
