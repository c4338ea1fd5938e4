// The servers tab: filter, environment groups of cards, the form and the detail view.
import { Server as ServerIcon } from "lucide-react";
import { useState, type ReactNode } from "react";

import { HostStatusDot } from "../components/common/HostStatusDot";
import { TagList } from "../components/common/TagList";
import { Badge } from "../components/ui/badge";
import { Card } from "../components/ui/card";
import { useOpenSession } from "../hooks/useOpenSession";
import { environmentBadge, environmentLabels, labelOf } from "../lib/labels";
import type { Server } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { InventoryCardFooter } from "./InventoryCardFooter";
import { filterServers, groupServers, serverSubtitle } from "./inventory";
import { InventoryTab, type InventoryTabText } from "./InventoryTab";
import { ServerDetail } from "./ServerDetail";
import { ServerForm } from "./ServerForm";
import { useRecordForm } from "./useRecordForm";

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
      <InventoryCardFooter
        name={server.name}
        lastUsedAt={server.lastUsedAt}
        actionLabel="Connect"
        onAction={onConnect}
        onEdit={onEdit}
        onDelete={() => useAppStore.getState().deleteServer(server.id)}
        insideClickableCard
      />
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

const serverTabText: InventoryTabText = {
  noun: "servers",
  importLabel: "Import from SSH config",
  addLabel: "New server",
  noMatchHint: "Try a different filter, or add a new server.",
  emptyTitle: "No servers yet",
  emptyDescription: "Add a server to connect over SSH, or import existing hosts from your ~/.ssh/config.",
  emptyAddLabel: "Add server",
  emptyImportLabel: "Import from SSH config",
};

export function ServersTab({ switcher, createRequested, onCreateHandled }: { switcher: ReactNode; createRequested: boolean; onCreateHandled: () => void }) {
  const servers = useAppStore((state) => state.servers);
  const groups = useAppStore((state) => state.groups);
  const byEnvironment = useAppStore((state) => state.settings.servers.groupByEnvironment);
  const [filter, setFilter] = useState("");
  const form = useRecordForm<Server>(createRequested, onCreateHandled);
  const [detailId, setDetailId] = useState<string | null>(null);
  const connect = useServerActions();

  const shown = filterServers(servers, filter);
  const sections = groupServers(shown, groups, byEnvironment);
  const discover = () => void useAppStore.getState().discoverServers();

  return (
    <>
      <InventoryTab
        switcher={switcher}
        subtitle={serverSubtitle(servers, groups, byEnvironment)}
        icon={ServerIcon}
        text={serverTabText}
        filter={filter}
        onFilterChange={setFilter}
        onImport={discover}
        onAdd={form.openNew}
        empty={sections.length === 0}
      >
        {sections.map((section) => (
          <section key={section.name} data-testid="server-group" className="flex flex-col gap-3">
            <h2 className="flex items-center gap-2 text-sm font-semibold">
              <span data-testid="server-group-name">{section.name}</span>
              <Badge variant="secondary">{section.servers.length}</Badge>
            </h2>
            <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
              {section.servers.map((server) => (
                <ServerCard key={server.id} server={server} onOpen={() => setDetailId(server.id)} onEdit={() => form.openEdit(server)} onConnect={() => connect(server)} />
              ))}
            </div>
          </section>
        ))}
      </InventoryTab>
      <ServerForm open={form.formOpen} server={form.editing} onClose={form.closeForm} />
      <ServerDetail server={servers.find((server) => server.id === detailId) ?? null} onClose={() => setDetailId(null)} onConnect={connect} />
    </>
  );
}
