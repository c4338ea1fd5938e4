import type { RunbookHit } from "../lib/types";

export interface AssistantMessage {
  role: "user" | "assistant";
  content: string;
}

// One session's assistant, kept by the workspace for as long as the session is open.
export interface AssistantAgent {
  open: boolean;
  draft: string;
  messages: AssistantMessage[];
  loading: boolean;
  error: string | null;
  similar?: RunbookHit[];
  panelHeight: number;
}

export const minPanelHeight = 120;
export const maxPanelHeight = 640;

export function initialAgent(): AssistantAgent {
  return { open: false, draft: "", messages: [], loading: false, error: null, panelHeight: 208 };
}

export function clampPanelHeight(height: number): number {
  return Math.min(maxPanelHeight, Math.max(minPanelHeight, height));
}
