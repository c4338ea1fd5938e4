// The getting-started checklist of one workspace, kept whole in local storage.
import { readStored, storageKeys, writeStored } from "../lib/storage";
import type { NoteNode } from "../lib/types";

export interface OnboardingChecklist {
  dismissed: boolean;
  terminalOpened: boolean;
  runbookCreated: boolean;
}

export const defaultChecklist: OnboardingChecklist = { dismissed: false, terminalOpened: false, runbookCreated: false };

export function readChecklist(workspaceId: string | null | undefined): OnboardingChecklist {
  const text = readStored(storageKeys.onboarding(workspaceId));
  if (!text) return defaultChecklist;
  try {
    const value = JSON.parse(text) as Record<string, unknown>;
    if (typeof value !== "object" || value === null || Array.isArray(value)) return defaultChecklist;
    return {
      dismissed: value.dismissed === true,
      terminalOpened: value.terminalOpened === true,
      runbookCreated: value.runbookCreated === true,
    };
  } catch {
    return defaultChecklist;
  }
}

export function writeChecklist(workspaceId: string | null | undefined, checklist: OnboardingChecklist): void {
  writeStored(storageKeys.onboarding(workspaceId), JSON.stringify(checklist));
}

// A runbook of the user's own: a note under the runbook folder that is not a demo note.
export function hasOwnRunbook(tree: NoteNode[], folder: string): boolean {
  const marker = `/${(folder || "Runbooks").toLowerCase()}/`;
  const visit = (nodes: NoteNode[]): boolean =>
    nodes.some((node) =>
      node.isDir ? visit(node.children ?? []) : node.path.toLowerCase().includes(marker) && !node.name.startsWith("[Demo]"),
    );
  return visit(tree);
}
