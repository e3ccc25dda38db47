// A message where the person is looking: the page's message line stands at
// the top of the page, out of view once the page is scrolled; an error said
// there then also shows in a toast at the bottom of the window for a few
// seconds (a click closes it).

const SHOWN_MS = 8000;
let timer = null;

function toastElement() {
  let toast = document.getElementById('toast');
  if (!toast) {
    toast = Object.assign(document.createElement('div'), {id: 'toast', hidden: true});
    toast.setAttribute('role', 'alert');
    toast.onclick = () => { toast.hidden = true; };
    document.body.append(toast);
  }
  return toast;
}

export function showToast(text) {
  const toast = toastElement();
  toast.textContent = text;
  toast.hidden = false;
  clearTimeout(timer);
  timer = setTimeout(() => { toast.hidden = true; }, SHOWN_MS);
}

export function hideToast() {
  const toast = document.getElementById('toast');
  if (toast) toast.hidden = true;
}

// Shows `text` in the toast when `anchor` (where it is said) is out of view.
export function toastUnlessSeen(anchor, text) {
  const box = anchor.getBoundingClientRect();
  if (box.bottom <= 0 || box.top >= innerHeight) showToast(text);
}
