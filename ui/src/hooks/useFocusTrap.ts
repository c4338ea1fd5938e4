import { useEffect, type RefObject } from "react";

import { cycleTab, focusVisibly, initialFocus, isHiddenBehindScreen, restoreFocus } from "../lib/keyboardFocus";

// An overlay that is not a dialog (the vault's lock, the tour card, the image viewer) holds the
// keyboard as a dialog does while `active`: it takes it on opening, with its ring shown, Tab and
// Shift+Tab go round its own controls only, and on closing the keyboard goes back to where it
// was, unless `restore` is false. While another screen hides it (the image viewer left open
// behind the vault's lock), Tab is that screen's.
// Shift+Tab reaches the page from GTK as another key name (ISO_Left_Tab); its code is Tab's.
const isTab = (event: KeyboardEvent) => event.key === "Tab" || event.code === "Tab" || event.keyCode === 9;

export function useFocusTrap(ref: RefObject<HTMLElement | null>, active = true, restore = true): void {
  useEffect(() => {
    const container = ref.current;
    if (!active || !container) return;
    const before = document.activeElement;
    focusVisibly(initialFocus(container));
    const onKey = (event: KeyboardEvent) => {
      // A layer opened from inside (a drop-down menu) handles its own Tab and says so.
      if (!isTab(event) || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      if (isHiddenBehindScreen(container)) return;
      event.preventDefault();
      cycleTab(container, event.shiftKey);
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      if (restore) restoreFocus(before, container);
    };
  }, [ref, active, restore]);
}
