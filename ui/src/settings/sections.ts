// The settings page's sections, in the order of its section list, and the fixed labels it shows.

export type SectionId =
  | "workspace"
  | "sync"
  | "appearance"
  | "terminal"
  | "servers"
  | "kubernetes"
  | "secrets"
  | "notes"
  | "ai"
  | "security";

export interface SectionInfo {
  id: SectionId;
  label: string;
  title: string;
  description: string;
}

export const settingsSections: SectionInfo[] = [
  { id: "workspace", label: "Workspace", title: "Workspace", description: "See exactly where Tessak keeps this workspace and open the files directly." },
  { id: "sync", label: "Notebook sync", title: "Notebook sync", description: "Sync notes, runbooks, diagrams and attachments through a relay. Servers, clusters and personal secrets never leave this device." },
  { id: "appearance", label: "Appearance", title: "Appearance", description: "Choose the global look of the workspace." },
  { id: "terminal", label: "Terminal", title: "Terminal", description: "Tune terminal rendering, workflow behavior and the inline assistant." },
  { id: "servers", label: "Servers & SSH", title: "Servers & SSH", description: "Set defaults for new hosts and control the server list." },
  { id: "kubernetes", label: "Kubernetes", title: "Kubernetes", description: "Set defaults used when adding or discovering clusters." },
  { id: "secrets", label: "Secrets", title: "Secrets", description: "Control secret-entry defaults and visibility behavior." },
  { id: "notes", label: "Notes", title: "Notes", description: "Choose the Markdown vault backing Notes and Runbooks." },
  { id: "ai", label: "AI & Runbooks", title: "AI & Runbooks", description: "Configure model profiles and generated Runbook defaults." },
  { id: "security", label: "Security", title: "Security", description: "Control vault locking and destructive-action confirmations." },
];

export const syncStateLabels: Record<string, string> = {
  idle: "Up to date",
  scanning: "Scanning",
  pushing: "Pushing",
  pulling: "Pulling",
  applying: "Applying",
  conflicted: "Conflicts to review",
  offline: "Offline",
  auth_required: "Sign-in required",
  error: "Error",
};

export const roleLabels: Record<string, string> = {
  owner: "Owner",
  admin: "Admin",
  operator: "Operator",
  reader: "Reader",
  auditor: "Auditor",
};

export const assignableRoles = ["admin", "operator", "reader", "auditor"] as const;

// Dates of the sync figures: the user's locale, year, short month, day, hour and minute.
export function formatSyncDate(value: string | null | undefined): string {
  if (!value) return "—";
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return date.toLocaleString(undefined, { year: "numeric", month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
}
