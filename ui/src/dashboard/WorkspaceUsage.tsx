// AI API usage per workspace and per member of it.
import { useState } from "react";

import { Card } from "../components/ui/card";
import { roleLabels } from "../settings/sections";
import { relativeTime } from "../lib/time";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { useTokenUsageStore } from "../stores/tokenUsageStore";
import { Tile, UsageRecordRow } from "./TokenUsage";
import { compactAmount, consumers, detailLine, exactAmount, serviceLabel, share, totals, workspaceGroups } from "./usage";

export function WorkspaceUsage() {
  const records = useTokenUsageStore((state) => state.records);
  const workspaces = useAppStore((state) => state.workspaces);
  const info = useAppStore((state) => state.workspaceInfo);
  const [scope, setScope] = useState("all");

  const groups = workspaceGroups(records, workspaces, info ? { id: info.id, name: info.name, rootPath: info.rootPath } : null);
  const scoped = scope === "all" ? records : records.filter((record) => (record.workspaceId || "legacy") === scope);
  const scopeSum = totals(scoped);
  const overall = totals(records);
  const people = consumers(scoped);
  const top = people[0];
  const scopeName = scope === "all" ? "All workspaces" : (groups.find((group) => group.id === scope)?.name ?? scope);

  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center justify-end">
        <select aria-label="Workspace" value={scope} onChange={(event) => setScope(event.target.value)} className="h-9 rounded-md border border-input bg-background px-2 text-sm">
          <option value="all">All workspaces</option>
          {groups.map((group) => (
            <option key={group.id} value={group.id}>
              {group.name}
            </option>
          ))}
        </select>
      </div>
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Tile label="Workspaces" value={String(groups.length)} />
        <Tile label="Consumers" value={String(people.length)} />
        <Tile label="Tokens" value={compactAmount(scopeSum.total)} />
        <Tile label="Top consumer" value={top ? top.name : "No data"} />
      </div>
      <Card className="p-5">
        <h2 className="font-semibold">Workspace API dashboards</h2>
        <p className="text-sm text-muted-foreground">AI API usage grouped by workspace and workspace member</p>
        {groups.length === 0 ? (
          <p className="mt-3 text-sm text-muted-foreground">No workspace dashboards yet.</p>
        ) : (
          <div className="mt-4 grid gap-5 lg:grid-cols-[18rem_1fr]">
            <div className="flex flex-col gap-2">
              <button type="button" onClick={() => setScope("all")} className={cn("rounded-md border p-3 text-left", scope === "all" && "border-primary ring-1 ring-primary")}>
                <p className="text-sm font-medium">All workspaces</p>
                <p className="text-xs text-muted-foreground">{`${compactAmount(overall.total)} · ${overall.requests} request(s)`}</p>
              </button>
              {groups.map((group) => (
                <button
                  key={group.id}
                  type="button"
                  data-testid="workspace-group"
                  onClick={() => setScope(group.id)}
                  className={cn("flex flex-col gap-1 rounded-md border p-3 text-left", scope === group.id && "border-primary ring-1 ring-primary")}
                >
                  <span className="flex justify-between text-sm font-medium">
                    <span className="truncate">{group.name}</span>
                    <span>{compactAmount(group.total)}</span>
                  </span>
                  <span className="truncate text-xs text-muted-foreground">{`${group.rootPath || "No folder path"} · ${group.users.size} user(s)`}</span>
                  <span className="h-1.5 w-full rounded-full bg-muted">
                    <span className="block h-1.5 rounded-full bg-primary" style={{ width: `${share(group.total, overall.total)}%` }} />
                  </span>
                </button>
              ))}
            </div>
            <div className="flex min-w-0 flex-col gap-4">
              <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
                <Tile label="Scope" value={scopeName} />
                <Tile label="Requests" value={exactAmount(scopeSum.requests)} />
                <Tile label="Input" value={exactAmount(scopeSum.input)} />
                <Tile label="Output" value={exactAmount(scopeSum.output)} />
              </div>
              {people.length === 0 ? (
                <p className="text-sm text-muted-foreground">No API usage recorded for this workspace scope.</p>
              ) : (
                <div className="flex flex-col gap-3">
                  {people.map((person) => (
                    <div key={person.key} data-testid="consumer" className="flex flex-col gap-1 rounded-md border p-3">
                      <div className="flex items-center justify-between gap-2 text-sm">
                        <span className="font-medium">{person.name}</span>
                        <span>{compactAmount(person.total)}</span>
                      </div>
                      <p className="text-xs text-muted-foreground">
                        {`${person.role ? (roleLabels[person.role] ?? person.role) : "Member"} · ${person.requests} request(s) · ${[...person.workspaces].join(", ")}`}
                        {` · ${person.lastAt ? relativeTime(person.lastAt) : "never"}`}
                      </p>
                      <div className="h-1.5 w-full rounded-full bg-muted">
                        <div className="h-1.5 rounded-full bg-primary" style={{ width: `${share(person.total, top.total)}%` }} />
                      </div>
                      <p className="text-xs text-muted-foreground">
                        {[...person.services.entries()].map(([service, amount]) => `${serviceLabel(service)} · ${compactAmount(amount)}`).join("   ")}
                      </p>
                    </div>
                  ))}
                </div>
              )}
              <div>
                <p className="mb-2 text-sm font-medium">
                  Latest API requests <span className="text-muted-foreground">{Math.min(8, scoped.length)}</span>
                </p>
                <div className="flex flex-col divide-y">
                  {scoped.slice(0, 8).map((record) => (
                    <UsageRecordRow
                      key={record.id}
                      record={record}
                      title={record.workspaceUserDisplayName || "Unknown user"}
                      detail={`${record.workspaceName || "Legacy usage"} · ${detailLine(record)}`}
                    />
                  ))}
                </div>
              </div>
            </div>
          </div>
        )}
      </Card>
    </div>
  );
}
