// Building a runbook from past commands: the session whose commands are being ticked, the
// ticked steps, and the steps handed to Auto-Documentation with the session they came from.
import { useEffect, useState } from "react";

import type { DocStep, TerminalSession } from "../lib/types";
import type { TickStep } from "./blocks";

export interface CommandTicksInput {
  sessionIds: string[];
  sessions: TerminalSession[];
  active: TerminalSession | null;
  setActiveSession: (id: string) => void;
  setAutoDocOpen: (open: boolean) => void;
}

export function useCommandTicks({ sessionIds, sessions, active, setActiveSession, setAutoDocOpen }: CommandTicksInput) {
  const [tickingId, setTickingId] = useState<string | null>(null);
  const [ticked, setTicked] = useState<Map<string, TickStep>>(new Map());
  const [manualSteps, setManualSteps] = useState<DocStep[]>([]);
  const [manualSource, setManualSource] = useState<string | null>(null);

  useEffect(() => {
    setTickingId((previous) => (previous && !sessionIds.includes(previous) ? null : previous));
  }, [sessionIds]);

  useEffect(() => {
    setTicked((previous) => (tickingId === null && previous.size > 0 ? new Map() : previous));
  }, [tickingId]);

  // A quick recording takes over from ticked commands.
  const dropManual = () => {
    setManualSteps([]);
    setManualSource(null);
    setTickingId(null);
  };

  const startTicking = () => {
    if (!active) return;
    setManualSteps([]);
    setManualSource(active.id);
    setTickingId(active.id);
    setTicked(new Map());
    setActiveSession(active.id);
    setAutoDocOpen(false);
  };
  const endTicking = () => {
    setTickingId(null);
    setTicked(new Map());
  };
  const generateFromTicks = () => {
    if (ticked.size === 0) return;
    setManualSteps([...ticked.values()].map((step) => ({ command: step.command, output: step.output })));
    setManualSource(tickingId);
    endTicking();
    setAutoDocOpen(true);
  };
  const onRetroToggle = (blockId: string, step: TickStep, tick: boolean) =>
    setTicked((previous) => {
      const next = new Map(previous);
      if (tick) next.set(blockId, step);
      else next.delete(blockId);
      return next;
    });
  const clearManualSteps = () => {
    setManualSteps([]);
    setManualSource(null);
  };

  const tickingSession = sessions.find((session) => session.id === tickingId) ?? null;
  const dialogSession =
    manualSteps.length > 0 && manualSource ? (sessions.find((session) => session.id === manualSource) ?? active) : active;

  return {
    tickingId,
    ticked,
    tickingSession,
    manualSteps,
    dialogSession,
    dropManual,
    startTicking,
    endTicking,
    generateFromTicks,
    onRetroToggle,
    clearManualSteps,
  };
}
