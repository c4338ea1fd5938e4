// Answers of the bridge when the page runs in a plain browser: lists empty, records and texts
// null, writes doing nothing, plus a sample workspace and three sample runbooks, so that the
// interface can be worked on without the back end. Nothing in the product depends on it.
import type { ApiBridge } from "./desktopBridge";
import type { WorkspaceInfo, WorkspaceMember } from "./types";

const sampleWorkspace: WorkspaceInfo = {
  id: "preview",
  name: "Preview workspace",
  storageKind: "browser_memory",
  statusLabel: "Preview only",
  rootPath: "",
  manifestPath: "",
  databasePath: "",
  notesPath: "",
  secretsEncrypted: false,
  syncManagedBy: null,
  currentUserRole: "owner",
  currentUserMemberId: "preview-owner",
  currentUserDisplayName: "Preview owner",
  canManageMembers: true,
  currentKeyEpoch: null,
  deviceId: "",
  deviceFingerprint: "",
};

const sampleOwner: WorkspaceMember = {
  id: "preview-owner",
  displayName: "Preview owner",
  email: null,
  role: "owner",
  status: "active",
  addedAt: new Date(0).toISOString(),
  deviceId: "",
  signingPublicKey: "",
};

export interface SampleRunbook {
  id: string;
  title: string;
  date: string;
  tags: string[];
  problem: string;
  solution: string;
}

export const sampleRunbooks: SampleRunbook[] = [
  {
    id: "sample-nginx-502",
    title: "nginx 502 after deploy",
    date: "2026-03-02",
    tags: ["nginx", "deploy"],
    problem: "Users saw 502 Bad Gateway right after the api deploy; upstream sockets were refused.",
    solution: "Restarted the api pods and fixed the readiness probe path so nginx waits for the upstream.",
  },
  {
    id: "sample-redis-oom",
    title: "Redis OOM on cache node",
    date: "2026-02-11",
    tags: ["redis", "memory"],
    problem: "Redis was killed by the OOM killer; maxmemory was unset and keys had no TTL.",
    solution: "Set maxmemory with allkeys-lru, added TTLs to session keys, restarted redis.",
  },
  {
    id: "sample-disk-full",
    title: "Disk full on postgres host",
    date: "2026-01-20",
    tags: ["postgres", "disk"],
    problem: "Writes failed with no space left on device; WAL files piled up after a replica fell behind.",
    solution: "Dropped the stale replication slot, checkpointed, and added a disk usage alert at 80%.",
  },
];

function occurrences(text: string, word: string): number {
  let count = 0;
  for (let at = text.indexOf(word); at !== -1; at = text.indexOf(word, at + word.length)) count += 1;
  return count;
}

// Words of at least two characters, or made of digits only, in query order.
export function previewQueryWords(query: string): string[] {
  return query
    .toLowerCase()
    .split(/[^\p{L}\p{N}]+/u)
    .filter((word) => word.length >= 2 || /^\d+$/.test(word));
}

export function scorePreviewRunbook(runbook: SampleRunbook, query: string): number {
  const words = previewQueryWords(query);
  if (words.length === 0) return 1;
  const title = runbook.title.toLowerCase();
  const tags = runbook.tags.map((tag) => tag.toLowerCase());
  const text = `${runbook.problem}\n${runbook.solution}`.toLowerCase();
  let score = 0;
  for (const word of words) {
    if (title.includes(word)) score += 10;
    if (tags.some((tag) => tag.includes(word))) score += 6;
    score += Math.min(5, occurrences(text, word));
  }
  if (words.length > 1) {
    const phrase = query.trim().toLowerCase();
    if (title.includes(phrase)) score += 25;
    else if (text.includes(phrase)) score += 10;
  }
  return score;
}

export function searchPreviewRunbooks(query: string, runbooks: SampleRunbook[] = sampleRunbooks) {
  return runbooks
    .map((runbook) => ({ runbook, score: scorePreviewRunbook(runbook, query) }))
    .filter((hit) => hit.score > 0)
    .sort((a, b) => b.score - a.score || b.runbook.date.localeCompare(a.runbook.date))
    .map(({ runbook, score }) => ({
      id: runbook.id,
      relPath: `Runbooks/${runbook.title}.md`,
      title: runbook.title,
      date: runbook.date,
      tags: runbook.tags,
      score,
      snippet: runbook.problem,
      solution: runbook.solution,
    }));
}

function sampleRunbookDocument(id: string) {
  const runbook = sampleRunbooks.find((entry) => entry.id === id);
  if (!runbook) return null;
  return {
    id: runbook.id,
    relPath: `Runbooks/${runbook.title}.md`,
    title: runbook.title,
    date: runbook.date,
    tags: runbook.tags,
    content: `---\ntitle: ${runbook.title}\ndate: ${runbook.date}\ntags: [${runbook.tags.join(", ")}]\n---\n\n# ${runbook.title}\n\n## Problem\n\n${runbook.problem}\n\n## What helped\n\n${runbook.solution}\n`,
  };
}

const listMethods = new Set([
  "listServers", "sshDiscover", "listClusters", "listSecrets", "listActivity", "listRecentSessions",
  "workspaceList", "workspaceDeviceApprovals", "workspaceApproveDevice", "workspaceRejectDevice",
  "workspaceAddMember", "workspaceUpdateMemberRole", "workspaceRemoveMember",
  "notesTree", "notesGraphsList", "notesLinks", "notebookChanges", "runbooksRelated", "diagramsList", "kubeDiscover",
]);

const failing = (message: string) => () => Promise.reject(message);

export function preview(): ApiBridge {
  const overrides: Partial<Record<keyof ApiBridge, (...args: never[]) => Promise<unknown>>> = {
    vaultExists: async () => false,
    unlockVault: async (master: string) => master.length >= 4,
    workspaceInfo: async () => sampleWorkspace,
    workspaceOnboardingStatus: async () => ({
      needsOnboarding: false,
      reason: null,
      suggestedName: "Personal",
      suggestedRootPath: "",
      legacyRootPath: "",
    }),
    workspaceOnboardingCreate: async () => sampleWorkspace,
    workspaceOnboardingOpen: async () => sampleWorkspace,
    workspaceOnboardingContinueLegacy: async () => sampleWorkspace,
    workspaceCreate: async () => sampleWorkspace,
    workspaceCopyCurrent: async () => sampleWorkspace,
    workspaceOpen: async () => sampleWorkspace,
    workspaceSwitch: async () => sampleWorkspace,
    workspaceRemoveFromApp: async () => sampleWorkspace,
    workspaceDeleteFolder: async () => sampleWorkspace,
    workspaceImportBackup: async () => sampleWorkspace,
    workspaceMembers: async () => [sampleOwner],
    runbooksSearch: async (_root: string, _folder: string, query: string) => searchPreviewRunbooks(query),
    runbooksRead: async (_root: string, id: string) => sampleRunbookDocument(id),
    terminalAiAsk: async () =>
      "This is a browser preview, so no provider was asked.\nRun the desktop app to get real suggestions.",
    relayValidateConfig: failing("Relay checks require the desktop app"),
    notebookSyncRun: failing("Sync requires the desktop app"),
    workspaceRequestDeviceApproval: failing("Device approval requests require the desktop app"),
    getSettings: async () => null,
    notesRoot: async () => "",
  };
  return new Proxy({} as ApiBridge, {
    get(_target, name: string) {
      const own = overrides[name as keyof ApiBridge];
      if (own) return own;
      return async () => (listMethods.has(name) ? [] : null);
    },
  });
}
