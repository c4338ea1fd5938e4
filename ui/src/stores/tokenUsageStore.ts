// Estimated AI token use of the assistant and of runbook generation, kept in local storage so
// the dashboard can show it across workspaces. Stored lists from older builds are accepted
// record by record.
import { create } from "zustand";

import { readStored, storageKeys, writeStored } from "../lib/storage";
import { shortId } from "../lib/utils";
import { useAppStore } from "./appStore";

export type UsageService = "ai_assistant" | "summarization";

export interface TokenUsageRecord {
  id: string;
  createdAt: string;
  service: UsageService;
  provider: string;
  model: string;
  mode?: string;
  sessionKind: string;
  sessionTitle: string;
  stepCount?: number;
  responseLength?: string;
  inputTokens: number;
  outputTokens: number;
  totalTokens: number;
  durationMs: number;
  workspaceId: string;
  workspaceName: string;
  workspaceRootPath: string;
  workspaceUserId: string;
  workspaceUserDisplayName: string;
  workspaceUserRole?: string;
}

export interface UsageInput {
  service: UsageService;
  provider: string;
  model: string;
  sessionKind: string;
  sessionTitle: string;
  inputTokens: number;
  outputTokens: number;
  durationMs: number;
  responseLength?: string;
  mode?: string;
  stepCount?: number;
  createdAt?: string;
  workspaceId?: string;
  workspaceName?: string;
  workspaceRootPath?: string;
  workspaceUserId?: string;
  workspaceUserDisplayName?: string;
  workspaceUserRole?: string;
}

export const maxUsageRecords = 500;

const isText = (value: unknown): value is string => typeof value === "string";
const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export function parseUsageRecords(text: string | null): TokenUsageRecord[] {
  if (!text) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const kept: TokenUsageRecord[] = [];
  for (const item of value) {
    if (typeof item !== "object" || item === null || Array.isArray(item)) continue;
    const r = item as Record<string, unknown>;
    if (!isText(r.id) || !isText(r.createdAt) || !isText(r.provider) || !isText(r.model)) continue;
    if (!isNumber(r.totalTokens) || !isNumber(r.inputTokens) || !isNumber(r.outputTokens) || !isNumber(r.durationMs))
      continue;
    kept.push({
      ...(r as unknown as TokenUsageRecord),
      workspaceId: isText(r.workspaceId) ? r.workspaceId : "legacy",
      workspaceName: isText(r.workspaceName) ? r.workspaceName : "Legacy usage",
      workspaceRootPath: isText(r.workspaceRootPath) ? r.workspaceRootPath : "",
      workspaceUserId: isText(r.workspaceUserId) ? r.workspaceUserId : "legacy-user",
      workspaceUserDisplayName: isText(r.workspaceUserDisplayName) ? r.workspaceUserDisplayName : "Unknown user",
      sessionKind: isText(r.sessionKind) ? r.sessionKind : "local",
      sessionTitle: isText(r.sessionTitle) ? r.sessionTitle : "Unknown session",
      service: r.service === "ai_assistant" ? "ai_assistant" : "summarization",
    });
  }
  return kept;
}

interface TokenUsageState {
  records: TokenUsageRecord[];
  recordRequest(input: UsageInput): TokenUsageRecord;
  clearUsage(): void;
}

export const useTokenUsageStore = create<TokenUsageState>()((set, get) => ({
  records: parseUsageRecords(readStored(storageKeys.tokenUsage)),
  recordRequest: (input) => {
    const info = useAppStore.getState().workspaceInfo;
    const record: TokenUsageRecord = {
      ...input,
      id: `tok-${shortId()}`,
      createdAt: input.createdAt ?? new Date().toISOString(),
      workspaceId: input.workspaceId ?? info?.id ?? "local",
      workspaceName: input.workspaceName ?? info?.name ?? "Local workspace",
      workspaceRootPath: input.workspaceRootPath ?? info?.rootPath ?? "",
      workspaceUserId: input.workspaceUserId ?? info?.currentUserMemberId ?? "local-owner",
      workspaceUserDisplayName: input.workspaceUserDisplayName ?? info?.currentUserDisplayName ?? "Local admin",
      workspaceUserRole: input.workspaceUserRole ?? info?.currentUserRole,
      totalTokens: input.inputTokens + input.outputTokens,
    };
    const records = [record, ...get().records].slice(0, maxUsageRecords);
    set({ records });
    writeStored(storageKeys.tokenUsage, JSON.stringify(records));
    return record;
  },
  clearUsage: () => {
    if (get().records.length === 0) return;
    set({ records: [] });
    writeStored(storageKeys.tokenUsage, "[]");
  },
}));
