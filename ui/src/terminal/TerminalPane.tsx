import { FitAddon } from "@xterm/addon-fit";
import { SearchAddon } from "@xterm/addon-search";
import { WebLinksAddon } from "@xterm/addon-web-links";
import { Terminal, type IMarker } from "@xterm/xterm";
import "@xterm/xterm/css/xterm.css";
import { Check, Copy } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { AssistantPanel } from "../assistant/AssistantPanel";
import type { AssistantAgent } from "../assistant/agent";
import { stripAnsi } from "../lib/ansi";
import { apiBridge } from "../lib/api";
import { isDesktopShell, listenEvent } from "../lib/bridge";
import type { TerminalSession } from "../lib/types";
import { cn, isMacPlatform } from "../lib/utils";
import { useAppStore, type AppStore } from "../stores/appStore";
import { useRecordingStore } from "../stores/recordingStore";
import { bannerConnected, bannerOpening, bannerText, endedEarlyText, openFailureText, openRoute } from "./banner";
import {
  blockAtLine,
  blockCopyText,
  highlightFrame,
  rowUnderPointer,
  spanBlocks,
  tickSignature,
  tickStep,
  type Frame,
  type SpannedBlock,
  type TickBox,
  type TickStep,
} from "./blocks";
import { FindBar } from "./FindBar";
import { decideKey } from "./keys";
import { createOutputWriter } from "./outputWriter";
import { stripPrompt } from "./prompt";
import { ptyLeases } from "./ptyLease";
import { watchSessionEnd } from "./sessionEnd";
import { fontFamilyFor, themeFor } from "./themes";

export interface TerminalPaneProps {
  session: TerminalSession;
  active: boolean;
  visible?: boolean;
  searchOpen?: boolean;
  onCloseSearch?: () => void;
  aiAgent?: AssistantAgent;
  onAiAgentChange?: (update: (agent: AssistantAgent) => AssistantAgent) => void;
  showAiAssistant?: boolean;
  retroSelectActive?: boolean;
  retroSelectedIds?: ReadonlySet<string>;
  onRetroToggle?: (blockId: string, step: TickStep, ticked: boolean) => void;
}

interface CommandBlock {
  id: string;
  command: string;
  marker: IMarker;
}

const copiedMs = 1400;

export function TerminalPane(props: TerminalPaneProps) {
  const { session, active, visible = active, searchOpen = false, retroSelectActive = false } = props;
  const paneRef = useRef<HTMLDivElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const termRef = useRef<Terminal | null>(null);
  const fitRef = useRef<FitAddon | null>(null);
  const searchRef = useRef<SearchAddon | null>(null);
  const blocksRef = useRef<CommandBlock[]>([]);
  const pointerRef = useRef<number | null>(null);
  const frameRequest = useRef<number | null>(null);
  const tickSignatureRef = useRef("");
  const propsRef = useRef(props);
  propsRef.current = props;

  const [highlight, setHighlight] = useState<{ frame: Frame; blockId: string } | null>(null);
  const [ticks, setTicks] = useState<TickBox[]>([]);
  const [copied, setCopied] = useState(false);
  const [findText, setFindText] = useState("");
  const copiedTimer = useRef<number | null>(null);

  const theme = useAppStore((state) => state.settings.terminal.theme);
  const highlightOutput = useAppStore((state) => state.settings.terminal.highlightOutput);
  const aiAssistantEnabled = useAppStore((state) => state.settings.terminal.aiAssistantEnabled);
  const highlightRef = useRef(highlightOutput);
  highlightRef.current = highlightOutput;

  const clearCopied = useCallback(() => {
    if (copiedTimer.current !== null) window.clearTimeout(copiedTimer.current);
    copiedTimer.current = null;
    setCopied(false);
  }, []);

  const lineText = (term: Terminal, line: number) => term.buffer.active.getLine(line)?.translateToString(true) ?? "";

  const currentBlocks = (term: Terminal): SpannedBlock[] => {
    blocksRef.current = blocksRef.current.filter((block) => !block.marker.isDisposed && block.marker.line >= 0);
    const buffer = term.buffer.active;
    return spanBlocks(
      blocksRef.current.map((block) => ({ id: block.id, command: block.command, line: block.marker.line })),
      buffer.baseY + buffer.cursorY,
    );
  };

  const updateOverlay = useCallback(() => {
    frameRequest.current = null;
    const term = termRef.current;
    const pane = paneRef.current;
    const rowsElement = hostRef.current?.querySelector(".xterm-rows") as HTMLElement | null;
    if (!term || !pane || !rowsElement) return;
    // While output streams in, nothing is hovered or ticked: skip the layout reads.
    if ((!highlightRef.current || pointerRef.current === null) && !propsRef.current.retroSelectActive) {
      setHighlight(null);
      if (tickSignatureRef.current !== "") {
        tickSignatureRef.current = "";
        setTicks([]);
      }
      return;
    }
    const blocks = currentBlocks(term);
    const paneBox = pane.getBoundingClientRect();
    const rowsBox = rowsElement.getBoundingClientRect();
    const rowHeight = rowsBox.height / term.rows;
    const viewportY = term.buffer.active.viewportY;
    const rowsTopInPane = rowsBox.top - paneBox.top;

    let nextHighlight: { frame: Frame; blockId: string } | null = null;
    const pointerY = pointerRef.current;
    if (highlightRef.current && pointerY !== null && blocks.length > 0) {
      const row = rowUnderPointer({ paneTop: paneBox.top, pointerY, rowsTop: rowsBox.top, rowsHeight: rowsBox.height, rows: term.rows });
      const block = row === null ? null : blockAtLine(blocks, viewportY + row);
      const frame = block ? highlightFrame(block, viewportY, term.rows, rowHeight, rowsTopInPane, rowsBox.left - paneBox.left) : null;
      if (block && frame) nextHighlight = { frame, blockId: block.id };
    }
    setHighlight((previous) =>
      previous &&
      nextHighlight &&
      previous.blockId === nextHighlight.blockId &&
      previous.frame.top === nextHighlight.frame.top &&
      previous.frame.height === nextHighlight.frame.height &&
      previous.frame.inset === nextHighlight.frame.inset
        ? previous
        : nextHighlight,
    );

    const boxes: TickBox[] = [];
    if (propsRef.current.retroSelectActive) {
      for (const block of blocks) {
        if (block.line < viewportY || block.line > viewportY + term.rows - 1) continue;
        const lines: string[] = [];
        for (let line = block.line; line <= block.end; line += 1) lines.push(lineText(term, line));
        const step = tickStep(block.command, lines);
        if (!step) continue;
        boxes.push({ id: block.id, top: rowsTopInPane + (block.line - viewportY) * rowHeight + 1, step });
      }
    }
    const signature = tickSignature(boxes);
    if (signature !== tickSignatureRef.current) {
      tickSignatureRef.current = signature;
      setTicks(boxes);
    }
  }, []);

  const scheduleOverlay = useCallback(() => {
    if (frameRequest.current !== null) return;
    frameRequest.current = window.requestAnimationFrame(updateOverlay);
  }, [updateOverlay]);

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
  }, [session.id]);

  // One terminal and one back-end session per pane, for the pane's whole life.
  useEffect(() => {
    const host = hostRef.current!;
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
    termRef.current = term;
    fitRef.current = fit;
    searchRef.current = search;
    if (host.clientWidth > 0 && host.clientHeight > 0) {
      try {
        fit.fit();
      } catch {
        // measured again when the pane is shown
      }
    }

    let closed = false;
    let blockCount = 0;
    const lease = ptyLeases.claim(session.id);
    // A remote session is shown connected only once it has stayed up (its status in the store);
    // until then its output waits behind the banner, so the connected lines come before it, or,
    // should the program end first, only what it printed and the failure are written.
    const awaitsConnection = isDesktopShell && session.kind !== "local";
    const output = createOutputWriter((data, parsed) => term.write(data, parsed), { held: awaitsConnection });
    const disposables = [
      term.onData((data) => {
        if (data === "\r" || data === "\n") {
          const buffer = term.buffer.active;
          const command = stripPrompt(lineText(term, buffer.baseY + buffer.cursorY));
          const marker = term.registerMarker(0);
          if (marker) {
            blockCount += 1;
            const block: CommandBlock = { id: `${session.id}:${blockCount}`, command, marker };
            blocksRef.current.push(block);
            marker.onDispose(() => {
              blocksRef.current = blocksRef.current.filter((entry) => entry !== block);
            });
          }
          clearCopied();
          scheduleOverlay();
          const recording = useRecordingStore.getState();
          if (recording.recording && recording.sessionId === session.id) recording.beginStep(command);
        }
        if (isDesktopShell) apiBridge.ptyWrite(session.id, data).catch(() => {});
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

    const mac = isMacPlatform();
    term.attachCustomKeyEventHandler((event) => {
      const decision = decideKey(event, mac);
      if (decision.kind === "terminal") return true;
      if (event.type !== "keydown") return false;
      if (decision.kind === "control") {
        event.preventDefault();
        event.stopPropagation();
        if (isDesktopShell) apiBridge.ptyWrite(session.id, decision.data).catch(() => {});
      } else if (decision.kind === "copy") {
        event.preventDefault();
        event.stopPropagation();
        const selection = term.getSelection();
        if (selection) navigator.clipboard?.writeText(selection).catch(() => {});
      } else if (decision.kind === "paste") {
        event.preventDefault();
        event.stopPropagation();
        navigator.clipboard
          ?.readText()
          .then((text) => {
            if (!closed && text) term.paste(text);
          })
          .catch(() => {});
      }
      // "page": the key goes on to the page's own shortcuts
      return false;
    });

    const unlisteners: (() => void)[] = [];
    const keep = (promise: Promise<() => void>) =>
      promise.then((unlisten) => {
        if (closed) unlisten();
        else unlisteners.push(unlisten);
      });

    if (isDesktopShell) {
      const route = openRoute(session.kind, session.refId);
      // An ended session is never shown as connected; one that ends before it was shown
      // connected says so, after whatever its program printed.
      const ending = watchSessionEnd<{ exitCode?: number; shownConnected: boolean }>(
        () => apiBridge.ptyWrite(session.id, "").then(() => true, () => false),
        ({ exitCode, shownConnected }) => {
          if (closed) return;
          useAppStore.getState().endSession(session.id);
          output.release();
          if (!shownConnected && route !== "local") void output.push(endedEarlyText(route, exitCode));
        },
      );
      keep(
        listenEvent<{ sessionId: string; data: string }>("pty://output", (payload) => {
          if (closed || payload.sessionId !== session.id) return;
          const recording = useRecordingStore.getState();
          if (recording.recording && recording.sessionId === session.id) recording.appendOutput(stripAnsi(payload.data));
          // The delivery waits for the emulator to take the text in, which is what lets the
          // back end slow a flooding program down.
          return output.push(payload.data);
        }),
      );
      keep(
        listenEvent<{ sessionId: string; exitCode?: number }>("pty://exit", (payload) => {
          if (payload.sessionId !== session.id) return;
          useRecordingStore.getState().stopRecordingFor(session.id, "session_exited");
          const status = useAppStore.getState().sessions.find((entry) => entry.id === session.id)?.status;
          ending.exited({ exitCode: payload.exitCode, shownConnected: status === "connected" });
        }),
      );
      void lease.ready.then(() => {
        if (closed) return;
        const cols = term.cols;
        const rows = term.rows;
        const opening =
          route === "ssh"
            ? apiBridge.sshConnect(session.refId!, session.id, cols, rows)
            : route === "kubernetes"
              ? apiBridge.kubeOpen(session.refId!, session.id, cols, rows)
              : apiBridge.openLocal(session.id, cols, rows);
        opening.then(
          () => {
            ending.opened();
            if (route !== "local") void useAppStore.getState().reloadConnectionRecords();
          },
          (error: unknown) => {
            if (closed) return;
            useAppStore.getState().endSession(session.id);
            output.release();
            void output.push(openFailureText(route, typeof error === "string" ? error : String(error)));
          },
        );
      });
    } else {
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
      if (frameRequest.current !== null) window.cancelAnimationFrame(frameRequest.current);
      frameRequest.current = null;
      disposables.forEach((disposable) => disposable.dispose());
      blocksRef.current.forEach((block) => block.marker.dispose());
      blocksRef.current = [];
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

  useEffect(() => {
    if (termRef.current) termRef.current.options.theme = themeFor(theme);
  }, [theme]);

  useEffect(() => {
    clearCopied();
    scheduleOverlay();
  }, [highlightOutput, clearCopied, scheduleOverlay]);

  // Shown or made active: the layout settles over two frames before the terminal measures.
  useEffect(() => {
    if (!visible) return;
    let second = 0;
    const first = window.requestAnimationFrame(() => {
      second = window.requestAnimationFrame(() => {
        const term = termRef.current;
        if (!term) return;
        fitAndResize();
        term.refresh(0, term.rows - 1);
        if (active) term.focus();
        scheduleOverlay();
      });
    });
    return () => {
      window.cancelAnimationFrame(first);
      window.cancelAnimationFrame(second);
    };
  }, [visible, active, retroSelectActive, fitAndResize, scheduleOverlay]);

  useEffect(() => {
    if (!retroSelectActive) {
      tickSignatureRef.current = "";
      setTicks([]);
    }
  }, [retroSelectActive]);

  useEffect(() => () => clearCopied(), [clearCopied]);

  // However the bar closes (Escape, its button, another active session), its matches go.
  useEffect(() => {
    if (searchOpen) return;
    searchRef.current?.clearDecorations();
  }, [searchOpen]);

  const copyBlock = () => {
    const term = termRef.current;
    if (!term || !highlight) return;
    const block = currentBlocks(term).find((entry) => entry.id === highlight.blockId);
    if (!block) return;
    const lines: string[] = [];
    for (let line = block.line; line <= block.end; line += 1) lines.push(lineText(term, line));
    navigator.clipboard?.writeText(blockCopyText(lines)).catch(() => {});
    clearCopied();
    setCopied(true);
    copiedTimer.current = window.setTimeout(() => {
      copiedTimer.current = null;
      setCopied(false);
    }, copiedMs);
  };

  const closeSearch = () => {
    termRef.current?.clearSelection();
    props.onCloseSearch?.();
    termRef.current?.focus();
  };

  const showAssistant = (props.showAiAssistant ?? true) && aiAssistantEnabled && props.aiAgent && props.onAiAgentChange;

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="terminal-pane" data-session-id={session.id} data-active={active}>
      <div
        ref={paneRef}
        className={cn("relative min-h-0 flex-1 overflow-hidden bg-[#0c0c10] py-1 pr-1", retroSelectActive ? "pl-8" : "pl-2")}
        style={{ background: themeFor(theme).background }}
        onMouseMove={(event) => {
          pointerRef.current = event.clientY - event.currentTarget.getBoundingClientRect().top;
          scheduleOverlay();
        }}
        onMouseLeave={() => {
          pointerRef.current = null;
          scheduleOverlay();
        }}
      >
        <div ref={hostRef} className="h-full w-full" data-testid="terminal-host" />
        {highlightOutput && highlight && (
          <div
            data-testid="output-highlight"
            className="pointer-events-none absolute rounded-md border border-primary/40 bg-primary/5"
            style={{ top: highlight.frame.top, height: highlight.frame.height, left: highlight.frame.inset, right: highlight.frame.inset }}
          >
            <button
              type="button"
              aria-label="Copy output"
              title="Copy output"
              className="pointer-events-auto absolute right-1 top-1 inline-flex items-center gap-1 rounded border border-border bg-background/90 px-1.5 py-0.5 text-[11px] text-foreground"
              onMouseDown={(event) => event.preventDefault()}
              onClick={copyBlock}
            >
              {copied ? <Check className="h-3 w-3" /> : <Copy className="h-3 w-3" />}
              {copied ? "Copied" : "Copy"}
            </button>
          </div>
        )}
        {retroSelectActive &&
          ticks.map((box) => {
            const checked = props.retroSelectedIds?.has(box.id) ?? false;
            return (
              <button
                key={box.id}
                type="button"
                role="checkbox"
                aria-checked={checked}
                title={checked ? "Remove from Runbook" : "Add to Runbook"}
                tabIndex={-1}
                data-testid="retro-tick"
                className={cn(
                  "absolute left-2 flex h-4 w-4 items-center justify-center rounded-sm border text-[10px]",
                  checked ? "border-primary bg-primary text-primary-foreground" : "border-muted-foreground/60 bg-background/80",
                )}
                style={{ top: box.top }}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => props.onRetroToggle?.(box.id, box.step, !checked)}
              >
                {checked && <Check className="h-3 w-3" />}
                <span className="sr-only">{`${checked ? "Remove" : "Add"} ${box.step.command}`}</span>
              </button>
            );
          })}
        {searchOpen && (
          <FindBar
            text={findText}
            onTextChange={setFindText}
            onFind={(text, backwards, incremental) => {
              const search = searchRef.current;
              if (!search) return;
              if (!text) {
                search.clearDecorations();
                termRef.current?.clearSelection();
                return;
              }
              if (backwards) search.findPrevious(text);
              else search.findNext(text, { incremental: incremental ?? false });
            }}
            onClose={closeSearch}
          />
        )}
      </div>
      {showAssistant && <AssistantPanel session={session} agent={props.aiAgent!} onChange={props.onAiAgentChange!} />}
    </div>
  );
}
