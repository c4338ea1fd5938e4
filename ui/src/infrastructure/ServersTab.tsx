// The servers tab: filter, environment groups of cards, the form and the detail view.
import { Download, MoreHorizontal, Plus, Server as ServerIcon, Terminal } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";

import { EmptyState } from "../components/common/EmptyState";
import { PageHeader } from "../components/common/Page";
import { HostStatusDot } from "../components/common/HostStatusDot";
import { TagList } from "../components/common/TagList";
import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Card } from "../components/ui/card";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/ui/dropdown";
import { Input } from "../components/ui/input";
import { useOpenSession } from "../hooks/useOpenSession";
import { environmentBadge, environmentLabels, labelOf } from "../lib/labels";
import { relativeTime } from "../lib/time";
import type { Server } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { emptyFilterText, filterServers, groupServers, serverSubtitle } from "./inventory";
import { ServerDetail } from "./ServerDetail";
import { ServerForm } from "./ServerForm";

function ServerCard({ server, onOpen, onEdit, onConnect }: { server: Server; onOpen: () => void; onEdit: () => void; onConnect: () => void }) {
  const showStatus = useAppStore((state) => state.settings.servers.showHostStatus);
  return (
    <Card data-testid="server-card" data-server-id={server.id} className="flex cursor-pointer flex-col gap-3 p-4 hover:border-primary/50" onClick={onOpen}>
      <div className="flex items-center gap-2">
        {showStatus && <HostStatusDot host={server.host} port={server.port} />}
        <p className="min-w-0 flex-1 truncate font-medium">{server.name}</p>
        <Badge variant={environmentBadge[server.environment] ?? "secondary"}>{labelOf(environmentLabels, server.environment)}</Badge>
      </div>
      <p className="truncate font-mono text-xs text-muted-foreground">{`${server.username}@${server.host}:${server.port}`}</p>
      {server.notes && <p className="line-clamp-2 text-sm text-muted-foreground">{server.notes}</p>}
      <TagList tags={server.tags} />
      <div className="mt-auto flex items-center justify-between gap-2 border-t pt-3">
        <span className="text-xs text-muted-foreground">{server.lastUsedAt ? `Used ${relativeTime(server.lastUsedAt)}` : "Never used"}</span>
        <div className="flex items-center gap-1" onClick={(event) => event.stopPropagation()}>
          <Button size="sm" variant="outline" onClick={onConnect}>
            <Terminal />
            Connect
          </Button>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button size="icon-sm" variant="ghost" aria-label={`Actions for ${server.name}`}>
                <MoreHorizontal />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end" className="min-w-[10rem]">
              <DropdownMenuItem onSelect={onEdit}>Edit</DropdownMenuItem>
              <DropdownMenuItem
                destructive
                onSelect={async () => {
                  const store = useAppStore.getState();
                  if (await store.deleteServer(server.id)) store.toast({ title: `${server.name} deleted`, variant: "success" });
                }}
              >
                Delete
              </DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
        </div>
      </div>
    </Card>
  );
}

export function useServerActions() {
  const openSession = useOpenSession();
  return (server: Server) => {
    openSession("ssh", server.name, server.id);
    useAppStore.getState().toast({ title: `Connecting to ${server.name}…`, variant: "default" });
  };
}

export function ServersTab({ switcher, createRequested, onCreateHandled }: { switcher: ReactNode; createRequested: boolean; onCreateHandled: () => void }) {
  const servers = useAppStore((state) => state.servers);
  const groups = useAppStore((state) => state.groups);
  const byEnvironment = useAppStore((state) => state.settings.servers.groupByEnvironment);
  const [filter, setFilter] = useState("");
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Server | null>(null);
  const [detailId, setDetailId] = useState<string | null>(null);
  const connect = useServerActions();

  useEffect(() => {
    if (!createRequested) return;
    setEditing(null);
    setFormOpen(true);
    onCreateHandled();
  }, [createRequested, onCreateHandled]);

  const shown = filterServers(servers, filter);
  const sections = groupServers(shown, groups, byEnvironment);
  const openNew = () => {
    setEditing(null);
    setFormOpen(true);
  };
  const discover = () => void useAppStore.getState().discoverServers();

  return (
    <>
      <PageHeader
        title={switcher}
        subtitle={serverSubtitle(servers, groups, byEnvironment)}
        actions={
          <>
            <Button variant="outline" onClick={discover}>
              <Download />
              Import from SSH config
            </Button>
            <Button onClick={openNew}>
              <Plus />
              New server
            </Button>
          </>
        }
      />
      <Input aria-label="Filter servers" placeholder="Filter servers…" value={filter} onChange={(event) => setFilter(event.target.value)} className="max-w-sm" />
      {sections.length === 0 ? (
        filter.trim() !== "" ? (
          <EmptyState icon={ServerIcon} title={emptyFilterText("servers", filter)} description="Try a different filter, or add a new server." />
        ) : (
          <EmptyState
            icon={ServerIcon}
            title="No servers yet"
            description="Add a server to connect over SSH, or import existing hosts from your ~/.ssh/config."
            action={{ label: "Add server", onClick: openNew, icon: Plus }}
            secondaryAction={{ label: "Import from SSH config", onClick: discover, icon: Download }}
          />
        )
      ) : (
        sections.map((section) => (
          <section key={section.name} data-testid="server-group" className="flex flex-col gap-3">
            <h2 className="flex items-center gap-2 text-sm font-semibold">
              <span data-testid="server-group-name">{section.name}</span>
              <Badge variant="secondary">{section.servers.length}</Badge>
            </h2>
            <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
              {section.servers.map((server) => (
                <ServerCard
                  key={server.id}
                  server={server}
                  onOpen={() => setDetailId(server.id)}
                  onEdit={() => {
                    setEditing(server);
                    setFormOpen(true);
                  }}
                  onConnect={() => connect(server)}
                />
              ))}
            </div>
          </section>
        ))
      )}
      <ServerForm open={formOpen} server={editing} onClose={() => setFormOpen(false)} />
      <ServerDetail server={servers.find((server) => server.id === detailId) ?? null} onClose={() => setDetailId(null)} onConnect={connect} />
    </>
  );
}
