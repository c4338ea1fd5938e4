// New terminal, close tab and find, from the native menu on every page for the whole life of
// the shell, or, outside the shell where there is no native menu, from the page's keys.
import { useEffect } from "react";

import { isDesktopShell, listenEvent } from "../lib/bridge";
import { useAppStore } from "../stores/appStore";

const closeActiveTab = () => {
  const state = useAppStore.getState();
  if (state.activeSessionId) state.closeSession(state.activeSessionId);
};

export function useTerminalShortcuts(openLocal: () => void, openFind: () => void) {
  useEffect(() => {
    if (!isDesktopShell) return;
    let gone = false;
    const unlisteners: (() => void)[] = [];
    const keep = (promise: Promise<() => void>) =>
      promise.then((unlisten) => (gone ? unlisten() : unlisteners.push(unlisten)));
    keep(listenEvent("menu://new-terminal", () => openLocal()));
    keep(listenEvent("menu://close-tab", closeActiveTab));
    keep(listenEvent("menu://find", () => openFind()));
    return () => {
      gone = true;
      unlisteners.forEach((unlisten) => unlisten());
    };
  }, [openLocal, openFind]);

  useEffect(() => {
    if (isDesktopShell) return;
    const onKey = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || event.altKey) return;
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
