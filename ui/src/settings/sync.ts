// The records of the relay and the notebook sync, and the texts the settings page makes of them.
import type { NotebookSnapshotResult, NotebookSyncReport, RelayCheck } from "../lib/types";
import { syncStateLabels } from "./sections";

export type { NotebookSnapshotResult, NotebookSyncReport, NotebookSyncStatus, RelayCheck } from "../lib/types";

export const incompatibleRelayText = (check: RelayCheck) =>
  `Relay speaks ${check.protocol} ${check.version}, which this app does not support.`;

export const relayCheckLine = (check: RelayCheck) =>
  `${check.reachable ? "Reachable" : "Unreachable"} · ${check.protocol} ${check.version} · ${check.compatible ? "compatible" : "incompatible with this app"}`;

export function syncRunToast(report: NotebookSyncReport): { title: string; description: string; variant: "success" | "default" | "error" } {
  const conflicts = report.conflicts?.length ?? 0;
  const title = report.state === "idle" ? "Sync complete" : `Sync: ${syncStateLabels[report.state] ?? report.state}`;
  let description = `${report.pushedChanges} pushed · ${report.appliedNotes} applied`;
  if (conflicts > 0) description += ` · ${conflicts} conflict(s)`;
  const variant = report.state === "idle" ? "success" : report.state === "conflicted" ? "default" : "error";
  return { title, description, variant };
}

export const snapshotToastText = (result: NotebookSnapshotResult) =>
  `${result.added} change(s) added · ${result.unchanged} unchanged · ${result.scanned} scanned`;
