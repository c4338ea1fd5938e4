// What one question to the terminal assistant sends, and the token estimates of its usage record.
import type { MemoryIncident as MemoryIncidentRecord, RunbookHit, TerminalAiRequest as TerminalAiRequestRecord } from "../lib/types";
import type { AssistantMessage } from "./agent";

// The records as built here: a missing date is left out rather than null, and every key the
// back end may go without is set.
export type MemoryIncident = MemoryIncidentRecord & { date?: string };
export type TerminalAiRequest = Omit<TerminalAiRequestRecord, "history" | "memory"> & {
  responseLength: string;
  history: AssistantMessage[];
  requestId: string;
  memory: MemoryIncident[];
};

export const maxHistory = 8;
export const maxMemoryHits = 3;

// Hits that matched at all, best first, at most three.
export function memoryHits(hits: RunbookHit[]): RunbookHit[] {
  return hits.filter((hit) => hit.score > 0).slice(0, maxMemoryHits);
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

export function memoryIncident(hit: RunbookHit): MemoryIncident {
  const solution = text(hit.solution);
  const incident: MemoryIncident = { title: hit.title, excerpt: solution !== "" ? solution : text(hit.snippet) };
  const date = text(hit.date);
  if (date) incident.date = date;
  return incident;
}

export interface AskInput {
  sessionTitle: string;
  sessionKind: string;
  question: string;
  responseLength: string;
  messages: AssistantMessage[]; // the conversation with the question as its last message
  requestId: string;
  hits: RunbookHit[];
}

export function buildAssistantRequest(input: AskInput): TerminalAiRequest {
  return {
    sessionTitle: input.sessionTitle,
    sessionKind: input.sessionKind,
    prompt: input.question,
    responseLength: input.responseLength,
    history: input.messages.slice(0, -1).slice(-maxHistory),
    requestId: input.requestId,
    memory: input.hits.map(memoryIncident),
  };
}

export function newRequestId(requestNumber: number): string {
  const uuid = globalThis.crypto?.randomUUID?.bind(globalThis.crypto);
  return uuid ? uuid() : `${Date.now()}-${requestNumber}`;
}

export function estimateTextTokens(value: string): number {
  const length = value.trim().length;
  return length === 0 ? 0 : Math.max(1, Math.ceil(length / 4));
}

export function estimateAssistantTokens(request: TerminalAiRequest): number {
  let n = 460;
  for (const message of request.history.slice(-maxHistory)) n += message.role.length + Math.min(message.content.trim().length, 1200);
  const memory = request.memory.filter((entry) => entry.excerpt.trim() !== "").slice(0, maxMemoryHits);
  const m = memory.reduce(
    (sum, entry) =>
      sum +
      Math.min(entry.title.trim().length, 160) +
      (entry.date !== undefined ? entry.date.length : 7) +
      Math.min(entry.excerpt.trim().length, 500) +
      8,
    0,
  );
  n += m > 0 ? m + 160 : 0;
  n += request.sessionTitle.length + request.sessionKind.length + request.responseLength.length;
  n += Math.min(request.prompt.trim().length, 2400) + 96;
  return Math.max(1, Math.ceil(n / 4));
}

// The conversation to ask again with: up to and including the last question.
export function retryConversation(messages: AssistantMessage[]): { question: string; messages: AssistantMessage[] } | null {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    if (messages[index].role === "user") return { question: messages[index].content, messages: messages.slice(0, index + 1) };
  }
  return null;
}
