// Where the keyboard goes when a dialog or an overlay opens and closes. Dialogs (through the
// shared dialog) and the page's other overlays (the vault's lock, the tour card, the image viewer)
// all take it the same way, show it, keep Tab inside and hand it back.

const focusable = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]",
  "[contenteditable=true]",
].join(",");

// Whether Tab can stop at `element`: on the page, shown, enabled, not inert.
const isTabStop = (element: HTMLElement) =>
  element.isConnected &&
  element.matches(focusable) &&
  element.tabIndex >= 0 &&
  !element.closest("[inert]") &&
  element.getClientRects().length > 0 &&
  getComputedStyle(element).visibility !== "hidden";

// The elements of `container` that Tab stops at, in document order.
export function tabStops(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(focusable)].filter(isTabStop);
}

const ringAttribute = "data-focus-ring";

// Gives `element` the keyboard with its focus ring shown. The engine shows the ring of a focus
// given by the page only when the user's last act was a key press, so the focus that comes with
// opening a dialog by a click would be invisible; and a dialog may take the focus back after a
// closing menu returned it to its button. The element is marked until the user next uses the
// pointer, and the stylesheet rings it whenever it has the focus, as it rings one reached by Tab.
// Answers whether it took the keyboard (a disabled or hidden one cannot).
export function focusVisibly(element: HTMLElement | null | undefined): boolean {
  if (!element) return false;
  element.setAttribute(ringAttribute, "");
  const unmark = () => {
    element.removeAttribute(ringAttribute);
    document.removeEventListener("pointerdown", unmark, true);
  };
  document.addEventListener("pointerdown", unmark, true);
  element.focus({ preventScroll: true });
  if (document.activeElement === element) return true;
  unmark();
  return false;
}

// The first element of `container` to hold the keyboard when it opens: the one marked
// `data-autofocus`, else the first Tab stop, else the container itself.
export function initialFocus(container: HTMLElement): HTMLElement {
  return container.querySelector<HTMLElement>("[data-autofocus]") ?? tabStops(container)[0] ?? container;
}

// Moves the keyboard one Tab stop on inside `container`, round from the last to the first (and
// back with Shift); from outside it enters at the first (or the last).
export function cycleTab(container: HTMLElement, backwards: boolean): void {
  const stops = tabStops(container);
  if (stops.length === 0) {
    container.focus({ preventScroll: true });
    return;
  }
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const next = backwards ? (at <= 0 ? stops.length - 1 : at - 1) : at === -1 || at === stops.length - 1 ? 0 : at + 1;
  focusVisibly(stops[next]);
}

const focusIsLost = (leaving: HTMLElement | null) => {
  const focused = document.activeElement;
  return !focused || focused === document.body || !focused.isConnected || (leaving !== null && leaving.contains(focused));
};

// Whether another screen hides the layer `container` (the shell, with whatever it has open, behind
// the vault's lock): the keys pressed meanwhile are that screen's, not the hidden layer's.
export const isHiddenBehindScreen = (container: HTMLElement) => container.closest("[inert]") !== null;

// Where the keyboard goes back to when a dialog that opens from `focused` closes: there, except
// from an item of a drop-down menu, which goes with its menu: then to the menu's button (the
// element that names the menu).
export function returnPoint(focused: Element | null): Element | null {
  const menu = focused?.closest("[role=menu]");
  const button = menu?.getAttribute("aria-labelledby");
  return (button ? document.getElementById(button) : null) ?? focused;
}

// After a dialog or overlay closes, the keyboard goes back to `target`, where it was before it
// opened, with its ring shown (closed with Escape, the keyboard must be seen to land there),
// unless something has taken it meanwhile (another dialog, the vault's lock). A target
// that is gone or cannot take it (disabled, hidden, inert) leaves it with the dialog still open
// underneath, if there is one, so that the keyboard is never left nowhere while one is shown.
export function restoreFocus(target: Element | null, leaving: HTMLElement | null = null): void {
  if (!focusIsLost(leaving)) return;
  if (target instanceof HTMLElement && target.isConnected && !target.closest("[inert]") && focusVisibly(target)) return;
  const open = [...document.querySelectorAll<HTMLElement>("[role=dialog]")].filter(
    (dialog) => dialog !== leaving && !dialog.closest("[inert]"),
  );
  open.at(-1)?.focus({ preventScroll: true });
}

// How long a row's deletion may take before the keyboard stops waiting for the row to go (it
// stays when the deletion fails).
const removalWaitMs = 10_000;

// Where the keyboard goes when the row holding `control` is deleted, so that it never falls to
// the page's body, from where the next Tab would start over at the top bar: to the same control
// of the next row of its list (the element marked `data-row-list`; the rows' controls are marked
// `data-row-control`), else of the row before, else to the list's own button (marked
// `data-list-own-button`; the last one shown, since an emptied list's button stands where its
// rows were), with its ring shown. Called as the deletion starts; it acts once the control has
// left the page, and only when the keyboard went with it.
export function keepKeyboardInList(control: HTMLElement | null | undefined): void {
  const list = control?.closest<HTMLElement>("[data-row-list]");
  if (!control || !list) return;
  const peers = [...list.querySelectorAll<HTMLElement>("[data-row-control]")];
  const at = peers.indexOf(control);
  const neighbours = at === -1 ? [] : [...peers.slice(at + 1), ...peers.slice(0, at).reverse()];
  const land = () => {
    if (!focusIsLost(null)) return;
    const ownButtons = [...list.querySelectorAll<HTMLElement>("[data-list-own-button]")];
    focusVisibly(neighbours.find(isTabStop) ?? ownButtons.filter(isTabStop).at(-1));
  };
  const watcher = new MutationObserver(() => {
    if (control.isConnected) return;
    stop();
    land();
  });
  const timer = window.setTimeout(() => stop(), removalWaitMs);
  function stop() {
    watcher.disconnect();
    window.clearTimeout(timer);
  }
  watcher.observe(document.body, { childList: true, subtree: true });
}
