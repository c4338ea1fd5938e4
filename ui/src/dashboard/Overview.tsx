// The overview tab's inventory parts: stat cards, recently used servers and recent activity.
import { Boxes, KeyRound, Plug, Server as ServerIcon, Trash2, type LucideIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";

import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Card } from "../components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../components/ui/dialog";
import { Tip } from "../components/ui/tooltip";
import { useCloseOnLock } from "../hooks/useCloseOnLock";
import { useOpenSession } from "../hooks/useOpenSession";
import { environmentBadge, environmentLabels, labelOf, sessionKindLabels } from "../lib/labels";
import { relativeTime } from "../lib/time";
import type { Server } from "../lib/types";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { plural } from "./usage";

export const recentServers = (servers: Server[]) =>
  servers
    .filter((server) => server.lastUsedAt)
    .sort((a, b) => (a.lastUsedAt! < b.lastUsedAt! ? 1 : a.lastUsedAt! > b.lastUsedAt! ? -1 : 0))
    .slice(0, 4);

function StatCard({ icon: Icon, value, label, hint, to }: { icon: LucideIcon; value: number; label: string; hint: string; to: string }) {
  const navigate = useNavigate();
  return (
    <button type="button" data-testid={`stat-${label}`} onClick={() => navigate(to)} className="flex items-center gap-4 rounded-lg border bg-card/80 p-4 text-left shadow-sm hover:border-primary/50">
      <span className="flex h-10 w-10 items-center justify-center rounded-md bg-primary/10 text-primary">
        <Icon className="h-5 w-5" />
      </span>
      <span className="min-w-0">
        <span className="block text-2xl font-semibold">{value}</span>
        <span className="block text-sm">{label}</span>
        <span className="block text-xs text-muted-foreground">{hint}</span>
      </span>
    </button>
  );
}

export function StatCards() {
  const servers = useAppStore((state) => state.servers);
  const clusters = useAppStore((state) => state.clusters);
  const secretCount = useAppStore((state) => state.secrets.length);
  const connected = useAppStore((state) => state.sessions.filter((session) => session.kind === "ssh" && session.status === "connected").length);
  const recentClusters = Math.min(3, clusters.filter((cluster) => cluster.lastUsedAt).length);
  return (
    <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-4">
      <StatCard icon={ServerIcon} value={servers.length} label="Servers" hint={`${recentServers(servers).length} recently used`} to="/infrastructure" />
      <StatCard icon={Boxes} value={clusters.length} label="Clusters" hint={`${recentClusters} recently used`} to="/infrastructure?tab=clusters" />
      <StatCard icon={KeyRound} value={secretCount} label="Secrets" hint="Encrypted at rest" to="/secrets" />
      <StatCard icon={Plug} value={connected} label="Connections" hint={connected === 1 ? "Active SSH session" : "Active SSH sessions"} to="/terminal" />
    </div>
  );
}

export function RecentServers() {
  const servers = useAppStore((state) => state.servers);
  const navigate = useNavigate();
  const openSession = useOpenSession();
  const recent = recentServers(servers);
  return (
    <Card className="p-5">
      <div className="mb-3 flex items-center justify-between">
        <h2 className="font-semibold">Recently used servers</h2>
        <Button variant="link" size="sm" onClick={() => navigate("/infrastructure")}>
          View all
        </Button>
      </div>
      {recent.length === 0 ? (
        <p className="text-sm text-muted-foreground">No servers used yet.</p>
      ) : (
        <div className="flex flex-col gap-1">
          {recent.map((server) => (
            <button
              key={server.id}
              type="button"
              data-testid="recent-server"
              onClick={() => openSession("ssh", server.name, server.id)}
              className="flex items-center gap-3 rounded-md px-2 py-2 text-left hover:bg-accent"
            >
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm font-medium">{server.name}</span>
                <span className="block truncate font-mono text-xs text-muted-foreground">{`${server.username}@${server.host}`}</span>
              </span>
              <Badge variant={environmentBadge[server.environment] ?? "secondary"}>{labelOf(environmentLabels, server.environment)}</Badge>
              <span className="w-16 text-right text-xs text-muted-foreground">{relativeTime(server.lastUsedAt!)}</span>
            </button>
          ))}
        </div>
      )}
    </Card>
  );
}

const kindDot: Record<string, string> = { ssh: "bg-primary", kubernetes: "bg-success", local: "bg-muted-foreground" };

function ClearDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const remote = useAppStore((state) => state.sessions.filter((session) => session.kind !== "local").length);
  const [closeActive, setCloseActive] = useState(false);
  const [dontAsk, setDontAsk] = useState(false);
  useCloseOnLock(open, onClose);
  useEffect(() => {
    if (open) {
      setCloseActive(false);
      setDontAsk(false);
    }
  }, [open]);
  const clear = async () => {
    const store = useAppStore.getState();
    if (dontAsk) await store.updateSettings({ security: { confirmClearActivity: false } });
    store.clearRecentSessions(closeActive && remote > 0);
    onClose();
  };
  return (
    <Dialog open={open} onOpenChange={(shown) => !shown && onClose()}>
      <DialogContent data-testid="clear-activity-dialog">
        <DialogHeader>
          <DialogTitle>Clear recent activity?</DialogTitle>
          <DialogDescription>This removes recoverable closed sessions from the list. They can no longer be restored.</DialogDescription>
        </DialogHeader>
        <label className={cn("flex items-start gap-2 text-sm", remote === 0 && "opacity-60")}>
          <input type="checkbox" aria-label="Also close active sessions" disabled={remote === 0} checked={closeActive} onChange={(event) => setCloseActive(event.target.checked)} className="mt-0.5" />
          <span>
            Also close active sessions
            <span className="block text-xs text-muted-foreground">
              {remote === 0 ? "No active sessions to close." : `Disconnects ${remote} live ${plural(remote, "session", "sessions")} (Local stays open).`}
            </span>
          </span>
        </label>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" aria-label="Don't ask again" checked={dontAsk} onChange={(event) => setDontAsk(event.target.checked)} />
          Don't ask again
        </label>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="destructive" onClick={clear}>
            Clear
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

interface ActivityRow {
  id: string;
  kind: string;
  title: string;
  at: string;
  active: boolean;
}

export function RecentActivity() {
  const sessions = useAppStore((state) => state.sessions);
  const recent = useAppStore((state) => state.recentSessions);
  const confirm = useAppStore((state) => state.settings.security.confirmClearActivity);
  const navigate = useNavigate();
  const [dialogOpen, setDialogOpen] = useState(false);

  useEffect(() => {
    useAppStore.getState().pruneRecentSessions();
    const timer = setInterval(() => useAppStore.getState().pruneRecentSessions(), 60_000);
    return () => clearInterval(timer);
  }, []);

  const rows: ActivityRow[] = [
    ...sessions.filter((session) => session.kind !== "local").map((session) => ({ id: session.id, kind: session.kind, title: session.title, at: session.lastActivityAt, active: true })),
    ...recent.map((entry) => ({ id: entry.id, kind: entry.kind, title: entry.title, at: entry.closedAt, active: false })),
  ].sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));

  const open = (row: ActivityRow) => {
    const store = useAppStore.getState();
    if (row.active) store.setActiveSession(row.id);
    else store.restoreSession(row.id);
    navigate("/terminal");
  };

  return (
    <Card className="p-5">
      <div className="mb-3 flex items-center justify-between">
        <h2 className="font-semibold">Recent activity</h2>
        {rows.length > 0 && (
          <Tip label="Clear recent activity">
            <Button
              variant="ghost"
              size="sm"
              aria-label="Clear recent activity"
              onClick={() => (confirm ? setDialogOpen(true) : useAppStore.getState().clearRecentSessions(false))}
            >
              <Trash2 />
              Clear
            </Button>
          </Tip>
        )}
      </div>
      {rows.length === 0 ? (
        <p className="text-sm text-muted-foreground">No recent sessions.</p>
      ) : (
        <div className="flex flex-col gap-1">
          {rows.map((row) => (
            <Tip key={row.id} label={row.active ? "Switch to session" : "Restore session"}>
              <button type="button" data-testid="activity-row" onClick={() => open(row)} className="flex items-center gap-3 rounded-md px-2 py-2 text-left hover:bg-accent">
                <span className={cn("h-2 w-2 shrink-0 rounded-full", kindDot[row.kind] ?? "bg-muted-foreground", !row.active && "opacity-40")} />
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-sm">{row.title}</span>
                  <span className="block text-xs text-muted-foreground">
                    {labelOf(sessionKindLabels, row.kind)}
                    {row.active && " · active"}
                  </span>
                </span>
                <span className="text-xs text-muted-foreground">{relativeTime(row.at)}</span>
              </button>
            </Tip>
          ))}
        </div>
      )}
      <ClearDialog open={dialogOpen} onClose={() => setDialogOpen(false)} />
    </Card>
  );
}
