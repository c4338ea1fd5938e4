// Terminal sessions: opening, ending and closing them, the active one, and the recently closed
// remote ones that can be opened again.
import type { RecentSession, TerminalSession } from "../../lib/types";
import { shortId } from "../../lib/utils";
import { useRecordingStore } from "../recordingStore";
import { maxActivity, pruneRecent, type AppState, type SessionActions } from "./model";
import type { SliceContext } from "./sliceContext";

// A remote program that fails to connect (an unreachable host, a refused login) mostly ends within
// a moment of starting; one still running after it is shown connected. Counted from the start of
// the process, not from the tab's opening, since the page can be slow to start it.
export const connectedAfterMs = 1200;
const previewConnectMs = 900;

export function sessionSlice({ set, get, api, inShell }: SliceContext): SessionActions {
  // A session that ended in the meantime stays ended.
  const markConnectedAfter = (id: string, delayMs: number) =>
    setTimeout(
      () =>
        set({
          sessions: get().sessions.map((entry) =>
            entry.id === id && entry.status === "connecting" ? { ...entry, status: "connected" } : entry,
          ),
        }),
      delayMs,
    );

  const saveRecent = (list: RecentSession[]) => {
    if (!inShell) return;
    api.saveRecentSessions(list).catch(() => {});
  };

  return {
    openSession: (kind, title, refId) => {
      const id = `sess-${shortId()}`;
      const now = new Date().toISOString();
      const session: TerminalSession = {
        id,
        kind,
        title,
        ...(refId !== undefined ? { refId } : {}),
        status: kind === "local" ? "connected" : "connecting",
        createdAt: now,
        lastActivityAt: now,
      };
      const state = get();
      const recentSessions = pruneRecent(
        state.recentSessions.filter((entry) => !(entry.kind === kind && entry.refId === refId)),
      );
      const activity =
        kind === "local"
          ? state.activity
          : [{ id: shortId(), kind, target: title, at: now }, ...state.activity].slice(0, maxActivity);
      set({ sessions: [...state.sessions, session], activeSessionId: id, recentSessions, activity });
      saveRecent(recentSessions);
      // Without the desktop shell no process is started: the session passes for one that came up.
      if (kind !== "local" && !inShell) markConnectedAfter(id, previewConnectMs);
      return id;
    },

    closeSession: (id) => {
      useRecordingStore.getState().stopRecordingFor(id, "tab_closed");
      const state = get();
      const closing = state.sessions.find((session) => session.id === id);
      const sessions = state.sessions.filter((session) => session.id !== id);
      const activeSessionId =
        state.activeSessionId === id ? (sessions[sessions.length - 1]?.id ?? null) : state.activeSessionId;
      let recentSessions = state.recentSessions;
      if (closing && closing.kind !== "local") {
        recentSessions = pruneRecent([
          {
            id: shortId(),
            kind: closing.kind,
            title: closing.title,
            refId: closing.refId,
            closedAt: new Date().toISOString(),
          },
          ...recentSessions.filter((entry) => !(entry.kind === closing.kind && entry.refId === closing.refId)),
        ]);
      }
      set({ sessions, activeSessionId, recentSessions });
      saveRecent(recentSessions);
    },

    sessionStarted: (id) => markConnectedAfter(id, connectedAfterMs),

    // The session runs, but not as asked: it is never shown connected. An ended one stays ended.
    sessionFailed: (id) =>
      set({
        sessions: get().sessions.map((entry) =>
          entry.id === id && entry.status === "connecting" ? { ...entry, status: "failed" } : entry,
        ),
      }),

    endSession: (id) => {
      if (!get().sessions.some((session) => session.id === id && session.status !== "ended")) return;
      set({ sessions: get().sessions.map((session) => (session.id === id ? { ...session, status: "ended" } : session)) });
    },

    // Opening a remote session stamps the server's last use and adds an activity row in the
    // back end: both are read again, so that the views show the connection at once.
    reloadConnectionRecords: async () => {
      if (!inShell) return;
      try {
        const [servers, activity] = await Promise.all([api.listServers(), api.listActivity()]);
        const lastUsed = new Map((servers ?? []).map((server) => [server.id, server.lastUsedAt ?? null]));
        set({
          servers: get().servers.map((server) =>
            lastUsed.has(server.id) ? { ...server, lastUsedAt: lastUsed.get(server.id) } : server,
          ),
          activity: activity ?? get().activity,
        });
      } catch {
        // the next unlock reads them again
      }
    },

    setActiveSession: (id) => {
      const now = new Date().toISOString();
      set({
        activeSessionId: id,
        sessions: get().sessions.map((session) => (session.id === id ? { ...session, lastActivityAt: now } : session)),
      });
    },

    restoreSession: (recentId) => {
      const entry = get().recentSessions.find((recent) => recent.id === recentId);
      if (!entry) return null;
      return get().openSession(entry.kind, entry.title, entry.refId ?? undefined);
    },

    pruneRecentSessions: () => {
      const current = get().recentSessions;
      const kept = pruneRecent(current);
      if (kept.length === current.length) return;
      set({ recentSessions: kept });
      saveRecent(kept);
    },

    clearRecentSessions: (closeRemote = false) => {
      const state = get();
      if (state.recentSessions.length === 0 && !closeRemote) return;
      const update: Partial<AppState> = { recentSessions: [] };
      if (closeRemote) {
        const sessions = state.sessions.filter((session) => session.kind === "local");
        const active = sessions.find((session) => session.id === state.activeSessionId);
        update.sessions = sessions;
        update.activeSessionId = active ? active.id : (sessions[sessions.length - 1]?.id ?? null);
      }
      set(update);
      saveRecent([]);
    },
  };
}
