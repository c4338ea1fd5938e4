// Aggregates of the token-usage records, all in local time: days, hours, services, models,
// workspaces and the members who spent them. Each is one pass over the list.
import type { TokenUsageRecord } from "../stores/tokenUsageStore";

export interface UsageDay {
  key: string;
  label: string;
  total: number;
  requests: number;
}

export interface UsageHour {
  hour: number;
  label: string;
  total: number;
  input: number;
  output: number;
  requests: number;
}

const two = (value: number) => String(value).padStart(2, "0");
const monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

export const localDayKey = (date: Date) => `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
export const dayLabel = (date: Date) => `${monthNames[date.getMonth()]} ${date.getDate()}`;

export const serviceLabels: Record<string, string> = { ai_assistant: "AI assistant", summarization: "Summary" };
export const serviceLabel = (service: string) => serviceLabels[service] ?? service;

const compactFormat = new Intl.NumberFormat("en", { notation: "compact", maximumFractionDigits: 1 });
const exactFormat = new Intl.NumberFormat("en-US");
export const compactAmount = (value: number) => compactFormat.format(value);
export const exactAmount = (value: number) => exactFormat.format(value);

export const share = (part: number, total: number) => (total > 0 ? Math.round((part / total) * 100) : 0);

// Height of a bar in percent: a sliver for an empty slot, else at least `minimum`.
export const barHeight = (total: number, busiest: number, minimum: number) =>
  total <= 0 || busiest <= 0 ? 2 : Math.max(minimum, (total / busiest) * 100);

// The earliest slot with the largest total; the first slot when all are zero.
export function peakIndex(totals: number[]): number {
  let best = 0;
  for (let index = 1; index < totals.length; index += 1) if (totals[index] > totals[best]) best = index;
  return best;
}

export function lastDays(records: TokenUsageRecord[], now: Date = new Date(), count = 14): UsageDay[] {
  const days: UsageDay[] = [];
  const byKey = new Map<string, UsageDay>();
  for (let back = count - 1; back >= 0; back -= 1) {
    const date = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back);
    const day = { key: localDayKey(date), label: dayLabel(date), total: 0, requests: 0 };
    days.push(day);
    byKey.set(day.key, day);
  }
  for (const record of records) {
    const day = byKey.get(localDayKey(new Date(record.createdAt)));
    if (!day) continue;
    day.total += record.totalTokens;
    day.requests += 1;
  }
  return days;
}

export function hoursOf(records: TokenUsageRecord[], dayKey: string): UsageHour[] {
  const hours: UsageHour[] = Array.from({ length: 24 }, (_, hour) => ({ hour, label: two(hour), total: 0, input: 0, output: 0, requests: 0 }));
  for (const record of records) {
    const at = new Date(record.createdAt);
    if (localDayKey(at) !== dayKey) continue;
    const slot = hours[at.getHours()];
    slot.total += record.totalTokens;
    slot.input += record.inputTokens;
    slot.output += record.outputTokens;
    slot.requests += 1;
  }
  return hours;
}

export function peakHourLabel(hours: UsageHour[]): string {
  if (!hours.some((hour) => hour.total > 0)) return "—";
  return `${hours[peakIndex(hours.map((hour) => hour.total))].label}:00`;
}

export function todayTotal(records: TokenUsageRecord[], now: Date = new Date()): number {
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  return records.reduce((sum, record) => (Date.parse(record.createdAt) >= midnight ? sum + record.totalTokens : sum), 0);
}

export interface UsageTotals {
  total: number;
  input: number;
  output: number;
  requests: number;
}

export function totals(records: TokenUsageRecord[]): UsageTotals {
  const sum: UsageTotals = { total: 0, input: 0, output: 0, requests: 0 };
  for (const record of records) {
    sum.total += record.totalTokens;
    sum.input += record.inputTokens;
    sum.output += record.outputTokens;
    sum.requests += 1;
  }
  return sum;
}

export function byService(records: TokenUsageRecord[]): { service: string; total: number; requests: number }[] {
  const map = new Map<string, { service: string; total: number; requests: number }>();
  for (const record of records) {
    const entry = map.get(record.service) ?? { service: record.service, total: 0, requests: 0 };
    entry.total += record.totalTokens;
    entry.requests += 1;
    map.set(record.service, entry);
  }
  return [...map.values()].sort((a, b) => b.total - a.total);
}

export function byModel(records: TokenUsageRecord[], limit = 4): { provider: string; model: string; total: number }[] {
  const map = new Map<string, { provider: string; model: string; total: number }>();
  for (const record of records) {
    const key = `${record.provider}\u0000${record.model}`;
    const entry = map.get(key) ?? { provider: record.provider, model: record.model, total: 0 };
    entry.total += record.totalTokens;
    map.set(key, entry);
  }
  return [...map.values()].sort((a, b) => b.total - a.total).slice(0, limit);
}

export const userKey = (record: TokenUsageRecord) => record.workspaceUserId || record.workspaceUserDisplayName || "unknown";

export interface WorkspaceUsage {
  id: string;
  name: string;
  rootPath: string;
  total: number;
  requests: number;
  users: Set<string>;
}

export function workspaceGroups(
  records: TokenUsageRecord[],
  registered: { id: string; name: string; rootPath: string }[],
  active: { id: string; name: string; rootPath: string } | null,
): WorkspaceUsage[] {
  const map = new Map<string, WorkspaceUsage>();
  const seed = (entry: { id: string; name: string; rootPath: string }) => {
    if (!map.has(entry.id)) map.set(entry.id, { id: entry.id, name: entry.name, rootPath: entry.rootPath, total: 0, requests: 0, users: new Set() });
  };
  registered.forEach(seed);
  if (active) seed(active);
  for (const record of records) {
    const id = record.workspaceId || "legacy";
    let group = map.get(id);
    if (!group) {
      group = { id, name: record.workspaceName || "Legacy usage", rootPath: record.workspaceRootPath ?? "", total: 0, requests: 0, users: new Set() };
      map.set(id, group);
    }
    if (!group.rootPath && record.workspaceRootPath) group.rootPath = record.workspaceRootPath;
    group.total += record.totalTokens;
    group.requests += 1;
    group.users.add(userKey(record));
  }
  return [...map.values()].sort((a, b) => b.total - a.total || a.name.localeCompare(b.name));
}

export interface ConsumerUsage {
  key: string;
  workspaceId: string;
  name: string;
  role: string | undefined;
  total: number;
  requests: number;
  lastAt: string | null;
  workspaces: Set<string>;
  services: Map<string, number>;
}

// Records are newest first, so the name and role of the oldest record are the last laid on.
export function consumers(records: TokenUsageRecord[]): ConsumerUsage[] {
  const map = new Map<string, ConsumerUsage>();
  for (const record of records) {
    const workspaceId = record.workspaceId || "legacy";
    const key = `${workspaceId}:${userKey(record)}`;
    let entry = map.get(key);
    if (!entry) {
      entry = { key, workspaceId, name: "", role: undefined, total: 0, requests: 0, lastAt: null, workspaces: new Set(), services: new Map() };
      map.set(key, entry);
    }
    entry.name = record.workspaceUserDisplayName || "Unknown user";
    entry.role = record.workspaceUserRole;
    entry.total += record.totalTokens;
    entry.requests += 1;
    if (!entry.lastAt || record.createdAt > entry.lastAt) entry.lastAt = record.createdAt;
    entry.workspaces.add(record.workspaceName || "Legacy usage");
    entry.services.set(record.service, (entry.services.get(record.service) ?? 0) + record.totalTokens);
  }
  return [...map.values()].sort((a, b) => b.total - a.total);
}

export function detailLine(record: TokenUsageRecord): string {
  const parts = [serviceLabel(record.service), `${record.provider} · ${record.model}`];
  if (record.stepCount != null) parts.push(`${record.stepCount} step(s)`);
  if (record.responseLength) parts.push(record.responseLength);
  return parts.join(" · ");
}

export const plural = (count: number, one: string, many: string) => (count === 1 ? one : many);
