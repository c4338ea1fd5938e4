import { describe, expect, it } from "vitest";

import { hasOwnRunbook } from "../../src/dashboard/checklist";
import { recentServers } from "../../src/dashboard/Overview";
import {
  barHeight,
  byModel,
  byService,
  compactAmount,
  consumers,
  detailLine,
  exactAmount,
  hoursOf,
  lastDays,
  localDayKey,
  peakHourLabel,
  peakIndex,
  share,
  todayTotal,
  workspaceGroups,
} from "../../src/dashboard/usage";
import type { Server } from "../../src/lib/types";
import type { TokenUsageRecord } from "../../src/stores/tokenUsageStore";

// Times are built in local time, so the expectations hold in any time zone.
const local = (day: number, hour = 12, minute = 0) => new Date(2026, 11, day, hour, minute).toISOString();
const now = new Date(2026, 11, 14, 15, 0);

let counter = 0;
const record = (createdAt: string, total: number, extra: Partial<TokenUsageRecord> = {}): TokenUsageRecord => ({
  id: `tok-${(counter += 1)}`,
  createdAt,
  service: "ai_assistant",
  provider: "anthropic",
  model: "claude",
  sessionKind: "local",
  sessionTitle: "Local",
  inputTokens: Math.floor(total / 2),
  outputTokens: total - Math.floor(total / 2),
  totalTokens: total,
  durationMs: 1,
  workspaceId: "ws-a",
  workspaceName: "Alpha",
  workspaceRootPath: "/a",
  workspaceUserId: "mem-1",
  workspaceUserDisplayName: "Ada",
  workspaceUserRole: "owner",
  ...extra,
});

describe("days", () => {
  it("covers today and the 13 days before, oldest first, in local time", () => {
    const days = lastDays([record(local(14, 0, 1), 100), record(local(13, 23, 59), 50), record(local(1), 7), record(local(30, 1), 9)], now);
    expect(days).toHaveLength(14);
    expect(days[0]).toMatchObject({ key: "2026-12-01", label: "Dec 1", total: 7, requests: 1 });
    expect(days[12]).toMatchObject({ key: "2026-12-13", total: 50 });
    expect(days[13]).toMatchObject({ key: "2026-12-14", label: "Dec 14", total: 100 });
    expect(days.reduce((sum, day) => sum + day.total, 0)).toBe(157);
  });

  it("counts today from local midnight", () => {
    expect(todayTotal([record(local(14, 0, 1), 100), record(local(13, 23, 59), 50)], now)).toBe(100);
  });

  it.each([
    [[0, 0, 0], 0],
    [[1, 5, 5], 1],
    [[9, 2, 9], 0],
    [[0, 0, 3], 2],
  ])("peak of %j is slot %d (earliest on ties)", (totals, index) => {
    expect(peakIndex(totals)).toBe(index);
  });

  it.each([
    [0, 100, 8, 2],
    [0, 0, 8, 2],
    [1, 100, 8, 8],
    [50, 100, 8, 50],
    [100, 100, 8, 100],
    [3, 100, 6, 6],
  ])("bar of %d against %d (minimum %d) is %d%%", (total, busiest, minimum, height) => {
    expect(barHeight(total, busiest, minimum)).toBe(height);
  });
});

describe("hours", () => {
  it("splits a day into 24 local hours with the earliest busiest hour as peak", () => {
    const records = [record(local(14, 3), 10), record(local(14, 9), 30), record(local(14, 17), 30), record(local(13, 9), 99)];
    const hours = hoursOf(records, localDayKey(now));
    expect(hours).toHaveLength(24);
    expect(hours[9]).toMatchObject({ label: "09", total: 30, requests: 1, input: 15, output: 15 });
    expect(hours[3].total).toBe(10);
    expect(peakHourLabel(hours)).toBe("09:00");
    expect(peakHourLabel(hoursOf([], "2026-12-14"))).toBe("—");
  });
});

describe("breakdown and numbers", () => {
  it("sums services and the four largest provider and model pairs", () => {
    const records = [
      record(local(14), 10, { service: "summarization", model: "a" }),
      record(local(14), 40, { model: "b" }),
      record(local(14), 5, { model: "c" }),
      record(local(14), 6, { model: "d" }),
      record(local(14), 7, { model: "e" }),
    ];
    expect(byService(records)).toEqual([
      { service: "ai_assistant", total: 58, requests: 4 },
      { service: "summarization", total: 10, requests: 1 },
    ]);
    expect(byModel(records).map((entry) => entry.model)).toEqual(["b", "a", "e", "d"]);
  });

  it.each([
    [0, "0", "0"],
    [999, "999", "999"],
    [1234, "1.2K", "1,234"],
    [12345, "12.3K", "12,345"],
    [3_400_000, "3.4M", "3,400,000"],
  ])("%d is %s compact and %s exact", (value, compact, exact) => {
    expect(compactAmount(value)).toBe(compact);
    expect(exactAmount(value)).toBe(exact);
  });

  it.each([
    [0, 0, 0],
    [1, 3, 33],
    [2, 3, 67],
    [5, 5, 100],
  ])("share of %d in %d is %d%%", (part, total, percent) => {
    expect(share(part, total)).toBe(percent);
  });

  it("writes the detail line of both services", () => {
    expect(detailLine(record(local(14), 1, { service: "summarization", stepCount: 3 }))).toBe("Summary · anthropic · claude · 3 step(s)");
    expect(detailLine(record(local(14), 1, { responseLength: "brief" }))).toBe("AI assistant · anthropic · claude · brief");
  });
});

describe("workspaces and consumers", () => {
  it("seeds registered and active workspaces, keeps unregistered ones under their recorded name, orders by total then name", () => {
    const records = [
      record(local(14), 5, { workspaceId: "ws-gone", workspaceName: "Gone", workspaceRootPath: "/gone" }),
      record(local(14), 20, { workspaceUserId: "", workspaceUserDisplayName: "Bob" }),
      record(local(14), 1, { workspaceUserId: "", workspaceUserDisplayName: "" }),
      record(local(14), 3),
    ];
    const groups = workspaceGroups(records, [{ id: "ws-b", name: "Beta", rootPath: "/b" }, { id: "ws-a", name: "Alpha", rootPath: "" }], { id: "ws-c", name: "Ceta", rootPath: "/c" });
    expect(groups.map((group) => [group.name, group.total, group.users.size])).toEqual([
      ["Alpha", 24, 3],
      ["Gone", 5, 1],
      ["Beta", 0, 0],
      ["Ceta", 0, 0],
    ]);
    expect(groups[0].rootPath).toBe("/a");
  });

  it("keeps the oldest record's name and role for a consumer and orders by total", () => {
    const records = [
      record(local(14, 10), 10, { workspaceUserDisplayName: "Ada Renamed", workspaceUserRole: "admin", service: "summarization" }),
      record(local(13, 10), 5, { workspaceUserDisplayName: "Ada", workspaceUserRole: "owner" }),
      record(local(14, 11), 30, { workspaceUserId: "mem-2", workspaceUserDisplayName: "Cy", workspaceUserRole: undefined }),
    ];
    const people = consumers(records);
    expect(people.map((person) => [person.key, person.name, person.role, person.total, person.requests])).toEqual([
      ["ws-a:mem-2", "Cy", undefined, 30, 1],
      ["ws-a:mem-1", "Ada", "owner", 15, 2],
    ]);
    expect(people[1].lastAt).toBe(local(14, 10));
    expect(Object.fromEntries(people[1].services)).toEqual({ summarization: 10, ai_assistant: 5 });
  });
});

describe("dashboard lists", () => {
  it("shows the four latest used servers by their time text", () => {
    const servers = ["a", "b", "c", "d", "e", "f"].map(
      (id, index) => ({ id, lastUsedAt: index === 5 ? null : `2026-12-0${index + 1}T00:00:00Z` }) as unknown as Server,
    );
    expect(recentServers(servers).map((entry) => entry.id)).toEqual(["e", "d", "c", "b"]);
  });

  it("finds an own runbook under the runbook folder, not a demo one", () => {
    const tree = (name: string, folder = "Runbooks") => [{ name: folder, path: `/v/${folder}`, isDir: true, children: [{ name, path: `/v/${folder}/${name}`, isDir: false }] }];
    expect(hasOwnRunbook(tree("[Demo] Redis.md"), "Runbooks")).toBe(false);
    expect(hasOwnRunbook(tree("Disk full.md"), "Runbooks")).toBe(true);
    expect(hasOwnRunbook(tree("Disk full.md", "runbooks"), "Runbooks")).toBe(true);
    expect(hasOwnRunbook(tree("Disk full.md", "Notes"), "Runbooks")).toBe(false);
    expect(hasOwnRunbook(tree("Disk full.md", "Incidents"), "")).toBe(false);
  });
});
