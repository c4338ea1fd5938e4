import type { Terminal } from "@xterm/xterm";
import { Check, Copy } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { AssistantPanel } from "../assistant/AssistantPanel";
import type { AssistantAgent } from "../assistant/agent";
import type { TerminalSession } from "../lib/types";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import type { TickStep } from "./blocks";
import { FindBar } from "./FindBar";
import { themeFor } from "./themes";
import { useCommandBlocks } from "./useCommandBlocks";
import { useSessionRecording } from "./useSessionRecording";
import { useTerminalSession } from "./useTerminalSession";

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

export function TerminalPane(props: TerminalPaneProps) {
  const { session, active, visible = active, searchOpen = false, retroSelectActive = false } = props;
  const paneRef = useRef<HTMLDivElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const termRef = useRef<Terminal | null>(null);
  const [findText, setFindText] = useState("");

  const theme = useAppStore((state) => state.settings.terminal.theme);
  const highlightOutput = useAppStore((state) => state.settings.terminal.highlightOutput);
  const aiAssistantEnabled = useAppStore((state) => state.settings.terminal.aiAssistantEnabled);

  const blocks = useCommandBlocks({ termRef, paneRef, hostRef, highlightOutput, retroSelectActive });
  const { highlight, ticks, copied, scheduleOverlay } = blocks;
  const recording = useSessionRecording(session.id);
  const { searchRef, fitAndResize } = useTerminalSession({ session, hostRef, termRef, blocks, recording });

  useEffect(() => {
    if (termRef.current) termRef.current.options.theme = themeFor(theme);
  }, [theme]);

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

  // However the bar closes (Escape, its button, another active session), its matches go.
  useEffect(() => {
    if (searchOpen) return;
    searchRef.current?.clearDecorations();
  }, [searchOpen, searchRef]);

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
        onMouseMove={(event) => blocks.trackPointer(event.clientY - event.currentTarget.getBoundingClientRect().top)}
        onMouseLeave={() => blocks.trackPointer(null)}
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
              onClick={blocks.copyHighlighted}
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
