// One emulator and one back-end session per pane, for the pane's whole life: the terminal and
// its add-ons, the banner, the keys, the session's output, end and size, and closing it all.
import { FitAddon } from "@xterm/addon-fit";
import { SearchAddon } from "@xterm/addon-search";
import { WebLinksAddon } from "@xterm/addon-web-links";
import { Terminal } from "@xterm/xterm";
import "@xterm/xterm/css/xterm.css";
import { useCallback, useEffect, useRef, type MutableRefObject, type RefObject } from "react";

import { apiBridge } from "../lib/api";
import { isDesktopShell, listenEvent } from "../lib/bridge";
import { errorText } from "../lib/describeError";
import { readClipboardText } from "../lib/native";
import type { KubeContextFailure, TerminalSession } from "../lib/types";
import { isMacPlatform } from "../lib/utils";
import { useAppStore, type AppStore } from "../stores/appStore";
import { bannerConnected, bannerContextFailed, bannerOpening, bannerText, openFailureText, openRoute, sessionEndText } from "./banner";
import { decideKey } from "./keys";
import { createOpeningInput, settleOpening } from "./openingInput";
import { createOutputWriter } from "./outputWriter";
import { stripPrompt } from "./prompt";
import { ptyLeases } from "./ptyLease";
import { watchSessionEnd } from "./sessionEnd";
import type { SessionRecording } from "./useSessionRecording";
import { fontFamilyFor, themeFor } from "./themes";
import { wrappedLineAt } from "./useCommandBlocks";

// What the session tells the pane's command blocks.
export interface SessionBlocks {
  addBlock(term: Terminal, sessionId: string, command: string, firstRow: number): void;
  dropBlocks(): void;
  clearCopied(): void;
  scheduleOverlay(): void;
}

export interface TerminalSessionInput {
  session: TerminalSession;
  hostRef: RefObject<HTMLDivElement | null>;
  termRef: MutableRefObject<Terminal | null>;
  blocks: SessionBlocks;
  recording: SessionRecording;
}

// The terminal with the settings it is made with, its add-ons, opened in `host` and fitted
// when the host already has a size.
function createEmulator(host: HTMLElement) {
  const settings = useAppStore.getState().settings.terminal;
  const term = new Terminal({
    fontFamily: fontFamilyFor(settings.fontFamily),
    fontSize: settings.fontSize,
    cursorBlink: true,
    cursorStyle: "bar",
    allowProposedApi: true,
    theme: themeFor(settings.theme),
    scrollback: 5000,
  });
  const fit = new FitAddon();
  const search = new SearchAddon();
  term.loadAddon(fit);
  term.loadAddon(search);
  term.loadAddon(
    new WebLinksAddon((event, uri) => {
      event.preventDefault();
      if (/^https?:\/\//i.test(uri)) apiBridge.openPath(uri).catch(() => {});
    }),
  );
  term.open(host);
  if (host.clientWidth > 0 && host.clientHeight > 0) {
    try {
      fit.fit();
    } catch {
      // measured again when the pane is shown
    }
  }
  return { term, fit, search };
}

// Ctrl+letter goes to the shell (through `send`) as its control character, and the copy and paste
// keys use the clipboard; every other key takes the emulator's way or goes on to the page.
function attachKeys(term: Terminal, send: (data: string) => void, isClosed: () => boolean) {
  const mac = isMacPlatform();
  term.attachCustomKeyEventHandler((event) => {
    // Behind the vault's lock the pane is inert and cannot have the keyboard; a key that reaches
    // it all the same is not the shell's.
    if (useAppStore.getState().locked) {
      event.preventDefault();
      return false;
    }
    const decision = decideKey(event, mac);
    if (decision.kind === "terminal") return true;
    if (event.type !== "keydown") return false;
    if (decision.kind === "control") {
      event.preventDefault();
      event.stopPropagation();
      send(decision.data);
    } else if (decision.kind === "copy") {
      event.preventDefault();
      event.stopPropagation();
      const selection = term.getSelection();
      if (selection) navigator.clipboard?.writeText(selection).catch(() => {});
    } else if (decision.kind === "paste") {
      event.preventDefault();
      event.stopPropagation();
      // A paste that brings nothing says why, rather than leaving the key looking dead.
      const toast = useAppStore.getState().toast;
      readClipboardText().then(
        (text) => {
          if (isClosed()) return;
          if (text) term.paste(text);
          else toast({ title: "Nothing to paste", description: "The clipboard holds no text." });
        },
        (error: unknown) => toast({ title: "Paste failed", description: errorText(error), variant: "error" }),
      );
    }
    // "page": the key goes on to the page's own shortcuts
    return false;
  });
}

export function useTerminalSession({ session, hostRef, termRef, blocks, recording }: TerminalSessionInput) {
  const fitRef = useRef<FitAddon | null>(null);
  const searchRef = useRef<SearchAddon | null>(null);
  const blocksRef = useRef(blocks);
  blocksRef.current = blocks;

  const fitAndResize = useCallback(() => {
    const term = termRef.current;
    const host = hostRef.current;
    if (!term || !host || !(host.clientWidth > 0 && host.clientHeight > 0)) return;
    try {
      fitRef.current?.fit();
    } catch {
      // a pane being laid out may not measure yet; the next size change fits it
    }
    if (isDesktopShell && term.cols >= 2 && term.rows >= 2) apiBridge.ptyResize(session.id, term.cols, term.rows).catch(() => {});
    // The refs are the pane's own and never change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [session.id]);

  useEffect(() => {
    const host = hostRef.current!;
    const { term, fit, search } = createEmulator(host);
    termRef.current = term;
    fitRef.current = fit;
    searchRef.current = search;
    const { addBlock, dropBlocks, clearCopied, scheduleOverlay } = blocksRef.current;

    let closed = false;
    const lease = ptyLeases.claim(session.id);
    // A remote session is shown connected only once it has stayed up (its status in the store);
    // until then its output waits behind the banner, so the connected lines come before it, or,
    // should the program end first, only what it printed and the failure are written.
    const awaitsConnection = isDesktopShell && session.kind !== "local";
    const output = createOutputWriter((data, parsed) => term.write(data, parsed), { held: awaitsConnection });
    const input = createOpeningInput((data) => {
      if (isDesktopShell) apiBridge.ptyWrite(session.id, data).catch(() => {});
    });
    const disposables = [
      term.onData((data) => {
        if (data === "\r" || data === "\n") {
          // A command wider than the terminal wraps: the whole line is the command.
          const buffer = term.buffer.active;
          const line = wrappedLineAt(term, buffer.baseY + buffer.cursorY);
          const command = stripPrompt(line.text);
          addBlock(term, session.id, command, line.first);
          clearCopied();
          scheduleOverlay();
          recording.commandEntered(command);
        }
        input.send(data);
      }),
      term.onRender(scheduleOverlay),
      term.onScroll(scheduleOverlay),
    ];

    term.write(awaitsConnection ? bannerOpening(session.kind, session.title) : bannerText(session.kind, session.title));
    const followStatus = (status: TerminalSession["status"] | undefined) => {
      if (status === "connected") output.release(bannerConnected(session.kind, session.title));
      else if (status !== "connecting") output.release();
    };
    const statusOf = (state: AppStore) => state.sessions.find((entry) => entry.id === session.id)?.status;
    const stopFollowingStatus = awaitsConnection
      ? useAppStore.subscribe((state) => followStatus(statusOf(state)))
      : () => {};
    if (awaitsConnection) followStatus(statusOf(useAppStore.getState()));

    attachKeys(term, input.send, () => closed);

    const unlisteners: (() => void)[] = [];
    const keep = (promise: Promise<() => void>) =>
      promise.then((unlisten) => {
        if (closed) unlisten();
        else unlisteners.push(unlisten);
      });

    if (isDesktopShell) {
      const route = openRoute(session.kind, session.refId);
      // An ended session is never shown as connected; a remote one that fails says so after
      // whatever its program printed, also when it had been shown connected.
      const ending = watchSessionEnd<{ exitCode?: number; shownConnected: boolean }>(
        () => apiBridge.ptyWrite(session.id, "").then(() => true, () => false),
        ({ exitCode, shownConnected }) => {
          if (closed) return;
          useAppStore.getState().endSession(session.id);
          output.release();
          const text = sessionEndText(route, exitCode, shownConnected);
          if (text) void output.push(text);
        },
      );
      keep(
        listenEvent<{ sessionId: string; data: string }>("pty://output", (payload) => {
          if (closed || payload.sessionId !== session.id) return;
          recording.output(payload.data);
          // The delivery waits for the emulator to take the text in, which is what lets the
          // back end slow a flooding program down.
          return output.push(payload.data);
        }),
      );
      keep(
        listenEvent<{ sessionId: string; exitCode?: number }>("pty://exit", (payload) => {
          if (payload.sessionId !== session.id) return;
          recording.exited();
          const status = useAppStore.getState().sessions.find((entry) => entry.id === session.id)?.status;
          // A cluster shell whose context switch failed had come up: its end is a close.
          ending.exited({ exitCode: payload.exitCode, shownConnected: status === "connected" || status === "failed" });
        }),
      );
      void lease.ready.then(() => {
        if (closed) return;
        const cols = term.cols;
        const rows = term.rows;
        const opening: Promise<KubeContextFailure | null> =
          route === "ssh"
            ? apiBridge.sshConnect(session.refId!, session.id, cols, rows)
            : route === "kubernetes"
              ? apiBridge.kubeOpen(session.refId!, session.id, cols, rows)
              : apiBridge.openLocal(session.id, cols, rows);
        opening.then(
          (answer) => {
            const contextError = answer?.contextError;
            if (!closed) {
              const inputDropped = settleOpening(input, answer);
              if (contextError) {
                // Written before the status changes, which would let the output go without it.
                output.release(bannerContextFailed(session.title, contextError, inputDropped));
                useAppStore.getState().sessionFailed(session.id);
              } else useAppStore.getState().sessionStarted(session.id);
              // A size change while the session opened found no session to tell.
              if (term.cols !== cols || term.rows !== rows) fitAndResize();
            }
            ending.opened();
            if (route !== "local") void useAppStore.getState().reloadConnectionRecords();
          },
          (error: unknown) => {
            if (closed) return;
            const inputDropped = input.failed();
            useAppStore.getState().endSession(session.id);
            output.release();
            void output.push(openFailureText(route, typeof error === "string" ? error : String(error), inputDropped));
          },
        );
      });
    } else {
      input.opened();
      term.write("$ ");
    }

    const observer = new ResizeObserver(() => fitAndResize());
    observer.observe(host);
    const onWindowResize = () => fitAndResize();
    window.addEventListener("resize", onWindowResize);

    return () => {
      closed = true;
      stopFollowingStatus();
      observer.disconnect();
      window.removeEventListener("resize", onWindowResize);
      disposables.forEach((disposable) => disposable.dispose());
      dropBlocks();
      unlisteners.forEach((unlisten) => unlisten());
      // Output not yet taken in no longer holds the back end back.
      output.close();
      ptyLeases.release(lease, () => (isDesktopShell ? apiBridge.ptyClose(session.id) : Promise.resolve()));
      term.dispose();
      termRef.current = null;
    };
    // The pane is keyed by its session id: one terminal per session, created once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [session.id]);

  return { searchRef, fitAndResize };
}
