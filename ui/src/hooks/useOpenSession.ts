import { useCallback } from "react";
import { useNavigate } from "react-router";

import type { SessionKind } from "../lib/types";
import { useAppStore } from "../stores/appStore";

// Opens a terminal session from any view; with the setting on, the terminal is shown too.
export function useOpenSession() {
  const navigate = useNavigate();
  return useCallback(
    (kind: SessionKind, title: string, refId?: string) => {
      const state = useAppStore.getState();
      const id = state.openSession(kind, title, refId);
      if (state.settings.terminal.autoOpenTerminal) navigate("/terminal");
      return id;
    },
    [navigate],
  );
}
