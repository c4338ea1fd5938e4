// The items of the session memory panel's timeline.
import type { DocStep } from "../lib/types";
import type { TerminalSession } from "../lib/types";

export interface MemoryItem {
  number: number;
  title: string;
  detail: string;
}

export const maxTitleLength = 42;

export function stepTitle(command: string): string {
  const trimmed = command.trim();
  if (trimmed === "") return "Captured terminal output";
  return trimmed.length > maxTitleLength ? `${trimmed.slice(0, 39)}…` : trimmed;
}

export function stepDetail(output: string): string {
  const trimmed = output.trim();
  if (trimmed === "") return "Command captured";
  return `${trimmed.split("\n").length} lines captured`;
}

export function sessionDetail(session: Pick<TerminalSession, "kind" | "status">): string {
  const kind = session.kind === "local" ? "Local terminal" : session.kind === "ssh" ? "SSH" : "Kubernetes";
  return `${kind} · ${session.status}`;
}

// Item 1 is the session itself; the last three steps keep their numbers among all steps.
export function memoryItems(session: Pick<TerminalSession, "kind" | "status" | "title">, steps: DocStep[]): MemoryItem[] {
  const items: MemoryItem[] = [{ number: 1, title: `Opened ${session.title}`, detail: sessionDetail(session) }];
  const first = Math.max(0, steps.length - 3);
  steps.slice(first).forEach((step, offset) => {
    items.push({ number: first + offset + 2, title: stepTitle(step.command), detail: stepDetail(step.output) });
  });
  return items;
}

export function readyLabel(count: number): string {
  return `${count} ${count === 1 ? "step" : "steps"} ready`;
}
