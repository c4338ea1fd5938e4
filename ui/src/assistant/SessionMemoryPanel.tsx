import { Loader2, X } from "lucide-react";

import { Button } from "../components/ui/button";
import type { DocStep, TerminalSession } from "../lib/types";
import { cn } from "../lib/utils";
import type { CurrentStep } from "../stores/recordingStore";
import { memoryItems, readyLabel, stepTitle } from "./memoryTimeline";

export interface SessionMemoryPanelProps {
  session: TerminalSession | null;
  recordingHere: boolean;
  recordingElsewhere: boolean;
  providerReady: boolean;
  steps: DocStep[];
  current: CurrentStep | null;
  open: boolean;
  redact: boolean;
  overlay: boolean;
  onClose: () => void;
  onToggleRecording: () => void;
  onGenerate: () => void;
}

function TimelineItem({ number, title, detail, active }: { number: number; title: string; detail: string; active?: boolean }) {
  return (
    <li className="flex gap-2" data-testid="memory-item">
      <span
        className={cn(
          "flex h-5 w-5 shrink-0 items-center justify-center rounded-full text-[10px] font-semibold",
          active ? "bg-primary text-primary-foreground" : "bg-muted text-muted-foreground",
        )}
      >
        {number}
      </span>
      <div className="min-w-0">
        <div className="truncate text-xs font-medium">{title}</div>
        <div className="text-[11px] text-muted-foreground">{detail}</div>
      </div>
    </li>
  );
}

export function SessionMemoryPanel(props: SessionMemoryPanelProps) {
  const { session, recordingHere, recordingElsewhere, providerReady, steps, current, open, redact, overlay } = props;
  if (!open) return null;
  const items = session ? memoryItems(session, steps) : [];
  const stepCount = steps.length + (current ? 1 : 0);
  // An ended session counts as no session: nothing it prints can be captured any more.
  const captureEnabled = recordingHere || (session !== null && session.status !== "ended" && providerReady && !recordingElsewhere);

  const panel = (
    <aside
      id="session-memory-panel"
      data-testid="session-memory-panel"
      className="flex h-full w-[302px] shrink-0 flex-col border-l border-border bg-card"
    >
      <div className="border-b border-border p-3">
        <div className="flex items-center justify-between">
          <div>
            <div className="text-sm font-semibold">Session memory</div>
            <div className="text-[11px] text-muted-foreground">Operational context</div>
          </div>
          <div className="flex items-center gap-1">
            <span
              className={cn(
                "rounded-full px-2 py-0.5 text-[10px] font-semibold",
                recordingHere ? "bg-success/20 text-success" : "bg-muted text-muted-foreground",
              )}
            >
              {recordingHere ? "Live" : "Ready"}
            </span>
            <button type="button" aria-label="Close session memory" title="Close session memory" className="rounded p-1 hover:bg-accent" onClick={props.onClose}>
              <X className="h-3.5 w-3.5" />
            </button>
          </div>
        </div>
        <p className="mt-2 text-[11px] text-muted-foreground">Useful commands and output stay connected while you work.</p>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-3">
        {!session ? (
          <div className="text-xs">
            <div className="font-medium">Open a terminal session</div>
            <div className="text-muted-foreground">Its working context will appear here.</div>
          </div>
        ) : (
          <ol className="space-y-3">
            {items.map((item) => (
              <TimelineItem key={item.number} {...item} />
            ))}
            {current && (
              <TimelineItem number={steps.length + 2} title={stepTitle(current.command)} detail="Capturing output…" active />
            )}
            {recordingHere && !current && (
              <li className="flex items-center gap-2 text-xs">
                <Loader2 className="h-3.5 w-3.5 animate-spin text-primary" />
                <div>
                  <div className="font-medium">Listening for context…</div>
                  <div className="text-[11px] text-muted-foreground">
                    {redact ? "Secrets are redacted locally" : "Redaction is off — captured text is sent as-is"}
                  </div>
                </div>
              </li>
            )}
            {!recordingHere && steps.length === 0 && (
              <li className="text-xs">
                <div className="font-medium">Memory is waiting</div>
                <div className="text-[11px] text-muted-foreground">Start capture to turn this session into a reusable Runbook.</div>
              </li>
            )}
          </ol>
        )}
      </div>
      <div data-toast-clear className="space-y-2 border-t border-border p-3">
        {stepCount > 0 && <div className="text-[11px] text-muted-foreground">{readyLabel(stepCount)}</div>}
        <div className="flex flex-wrap gap-2">
          <Button size="sm" variant="outline" disabled={!session} onClick={props.onGenerate}>
            Generate runbook
          </Button>
          <Button
            size="sm"
            disabled={!captureEnabled}
            title={providerReady ? undefined : "Configure an Auto-Documentation provider first"}
            onClick={props.onToggleRecording}
          >
            {recordingHere ? "Stop capture" : "Start session capture"}
          </Button>
        </div>
      </div>
    </aside>
  );

  if (!overlay) return panel;
  return (
    <div className="absolute inset-0 z-30 flex justify-end">
      <div className="absolute inset-0 bg-black/40" data-testid="session-memory-backdrop" onClick={props.onClose} />
      <div className="relative h-full">{panel}</div>
    </div>
  );
}
