// New terminal, close tab and find, from the native menu on every page for the whole life of
// the shell, or, outside the shell where there is no native menu, from the page's keys.
import { useEffect } from "react";

import { isDesktopShell, listenEvent } from "../lib/bridge";
import { useAppStore } from "../stores/appStore";

const closeActiveTab = () => {
  const state = useAppStore.getState();
  if (state.activeSessionId) state.closeSession(state.activeSessionId);
};

// The native menu reaches the page whatever it shows: behind the vault's lock it must not open,
// close or search the terminals it hides.
const locked = () => useAppStore.getState().locked;

export function useTerminalShortcuts(openLocal: () => void, openFind: () => void) {
  useEffect(() => {
    if (!isDesktopShell) return;
    let gone = false;
    const unlisteners: (() => void)[] = [];
    const keep = (promise: Promise<() => void>) =>
      promise.then((unlisten) => (gone ? unlisten() : unlisteners.push(unlisten)));
    const unlessLocked = (action: () => void) => () => {
      if (!locked()) action();
    };
    keep(listenEvent("menu://new-terminal", unlessLocked(openLocal)));
    keep(listenEvent("menu://close-tab", unlessLocked(closeActiveTab)));
    keep(listenEvent("menu://find", unlessLocked(openFind)));
    return () => {
      gone = true;
      unlisteners.forEach((unlisten) => unlisten());
    };
  }, [openLocal, openFind]);

  useEffect(() => {
    if (isDesktopShell) return;
    const onKey = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || event.altKey || locked()) return;
      const key = event.key.toLowerCase();
      if (key === "t") openLocal();
      else if (key === "w") closeActiveTab();
      else if (key === "f") openFind();
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [openLocal, openFind]);
}
