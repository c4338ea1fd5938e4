// The one terminal recording of the page: the commands typed in one session with their
// output, which Auto-Documentation turns into a runbook. Panes feed it; the app store stops
// it when a tab closes, the vault locks or the workspace changes.
import { create } from "zustand";

import type { DocStep } from "../lib/types";
import { stripPrompt } from "../terminal/prompt";

export type RecordingMode = "buffered" | "live";
export type StopReason = "manual" | "session_exited" | "tab_closed" | "vault_locked";

export interface CurrentStep {
  command: string;
  outputBuf: string;
  timestamp: string;
}

export interface RecordingState {
  recording: boolean;
  mode: RecordingMode | null;
  sessionId: string | null;
  sessionTitle: string;
  sessionKind: string;
  steps: DocStep[];
  current: CurrentStep | null;
  stopReason: StopReason | null;
}

export interface RecordingActions {
  start(sessionId: string, title: string, kind: string, mode: RecordingMode): void;
  stop(reason?: StopReason): void;
  beginStep(command: string): void;
  appendOutput(text: string): void;
  reset(): void;
  currentSteps(): DocStep[];
  stopRecordingFor(sessionId: string, reason: StopReason): void;
  discardRecording(): void;
}

export const maxStepOutput = 65536;
const keptEdge = 32768;
export const truncationMarker = "\n…[output truncated]…\n";

// Applied after every append: the beginning of the output and its latest 32768 characters
// survive, with one marker between them however much arrives.
export function capStepOutput(text: string): string {
  if (text.length <= maxStepOutput) return text;
  return text.slice(0, keptEdge) + truncationMarker + text.slice(text.length - keptEdge);
}

// A step's output ends where the next command's prompt begins. Enter is pressed on the line
// that holds the prompt and the echo of the next command, so when a next step begins, the
// unfinished last line goes; without a next step it goes only when it is a bare prompt, as
// the unfinished line of a running command is its output.
export function outputBeforePrompt(output: string, nextCommandBegan: boolean): string {
  const lineStart = output.lastIndexOf("\n") + 1;
  if (!nextCommandBegan && stripPrompt(output.slice(lineStart)) !== "") return output;
  return output.slice(0, lineStart);
}

// The finished steps plus the one still running, unless that one holds nothing at all.
export function finalizedSteps(state: Pick<RecordingState, "steps" | "current">, nextCommandBegan = false): DocStep[] {
  const current = state.current;
  if (!current) return state.steps;
  const command = current.command.trim();
  const output = outputBeforePrompt(current.outputBuf, nextCommandBegan);
  if (command === "" && output.trim() === "") return state.steps;
  return [...state.steps, { command, output, timestamp: current.timestamp }];
}

const initialState: RecordingState = {
  recording: false,
  mode: null,
  sessionId: null,
  sessionTitle: "",
  sessionKind: "local",
  steps: [],
  current: null,
  stopReason: null,
};

export const useRecordingStore = create<RecordingState & RecordingActions>()((set, get) => ({
  ...initialState,
  start: (sessionId, title, kind, mode) =>
    set({ ...initialState, recording: true, sessionId, sessionTitle: title, sessionKind: kind, mode }),
  stop: (reason = "manual") => {
    const state = get();
    if (!state.recording) return;
    set({ recording: false, stopReason: reason, steps: finalizedSteps(state), current: null });
  },
  beginStep: (command) => {
    const state = get();
    if (!state.recording) return;
    set({ steps: finalizedSteps(state, true), current: { command, outputBuf: "", timestamp: new Date().toISOString() } });
  },
  appendOutput: (text) => {
    const { recording, current } = get();
    if (!recording || !current) return;
    set({ current: { ...current, outputBuf: capStepOutput(current.outputBuf + text) } });
  },
  reset: () => set({ ...initialState }),
  currentSteps: () => finalizedSteps(get()),
  stopRecordingFor: (sessionId, reason) => {
    const state = get();
    if (state.recording && state.sessionId === sessionId) state.stop(reason);
  },
  discardRecording: () => {
    const state = get();
    if (state.recording) state.stop("vault_locked");
    get().reset();
  },
}));
