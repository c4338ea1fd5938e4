// The clusters tab: filter, cards with their facts, namespace switch, the form.
import { Boxes, Download, MoreHorizontal, Plus, Sparkles, Terminal } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";

import { EmptyState } from "../components/common/EmptyState";
import { PageHeader } from "../components/common/Page";
import { TagList } from "../components/common/TagList";
import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Card } from "../components/ui/card";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/ui/dropdown";
import { Input } from "../components/ui/input";
import { useOpenSession } from "../hooks/useOpenSession";
import { distributionLabels, labelOf } from "../lib/labels";
import { relativeTime } from "../lib/time";
import type { Cluster } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { ClusterForm } from "./ClusterForm";
import { emptyFilterText, filterClusters } from "./inventory";

// The web view's own prompt; an empty, unchanged or cancelled answer changes nothing.
export async function switchNamespace(cluster: Cluster, ask: (text: string, value: string) => string | null = window.prompt.bind(window)) {
  const answer = ask(`Switch namespace for ${cluster.name}`, cluster.namespace);
  const namespace = answer?.trim() ?? "";
  if (namespace === "" || namespace === cluster.namespace) return;
  const store = useAppStore.getState();
  if (await store.upsertCluster({ ...cluster, namespace })) store.toast({ title: `Namespace → ${namespace}`, variant: "success" });
}

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-2 text-xs">
      <span className="text-muted-foreground">{label}</span>
      {children}
    </div>
  );
}

function ClusterCard({ cluster, onEdit, onOpen }: { cluster: Cluster; onEdit: () => void; onOpen: () => void }) {
  return (
    <Card data-testid="cluster-card" className="flex flex-col gap-3 p-4">
      <div className="flex items-center gap-2">
        <p className="min-w-0 flex-1 truncate font-medium">{cluster.name}</p>
        {cluster.autoDiscovered && <Sparkles aria-label="Discovered" className="h-3.5 w-3.5 text-muted-foreground" />}
        <Badge variant="secondary">{labelOf(distributionLabels, cluster.distribution)}</Badge>
      </div>
      <Fact label="Context">
        <span className="truncate font-mono">{cluster.context}</span>
      </Fact>
      <Fact label="Namespace">
        <Badge variant="outline" data-testid="cluster-namespace">
          {cluster.namespace}
        </Badge>
      </Fact>
      <Fact label="Kubeconfig">
        <span className="max-w-[60%] truncate font-mono" title={cluster.kubeconfigPath}>
          {cluster.kubeconfigPath}
        </span>
      </Fact>
      <TagList tags={cluster.tags} />
      <div className="mt-auto flex items-center justify-between gap-2 border-t pt-3">
        <span className="text-xs text-muted-foreground">{cluster.lastUsedAt ? `Used ${relativeTime(cluster.lastUsedAt)}` : "Never used"}</span>
        <div className="flex items-center gap-1">
          <Button size="sm" variant="outline" onClick={onOpen}>
            <Terminal />
            Open
          </Button>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button size="icon-sm" variant="ghost" aria-label={`Actions for ${cluster.name}`}>
                <MoreHorizontal />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end" className="min-w-[10rem]">
              <DropdownMenuItem onSelect={() => setTimeout(() => void switchNamespace(cluster), 0)}>Switch namespace</DropdownMenuItem>
              <DropdownMenuItem onSelect={onEdit}>Edit</DropdownMenuItem>
              <DropdownMenuItem
                destructive
                onSelect={async () => {
                  const store = useAppStore.getState();
                  if (await store.deleteCluster(cluster.id)) store.toast({ title: `${cluster.name} deleted`, variant: "success" });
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

export function ClustersTab({ switcher, createRequested, onCreateHandled }: { switcher: ReactNode; createRequested: boolean; onCreateHandled: () => void }) {
  const clusters = useAppStore((state) => state.clusters);
  const [filter, setFilter] = useState("");
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Cluster | null>(null);
  const openSession = useOpenSession();

  useEffect(() => {
    if (!createRequested) return;
    setEditing(null);
    setFormOpen(true);
    onCreateHandled();
  }, [createRequested, onCreateHandled]);

  const shown = filterClusters(clusters, filter);
  const openNew = () => {
    setEditing(null);
    setFormOpen(true);
  };
  const discover = () => void useAppStore.getState().discoverClusters();

  return (
    <>
      <PageHeader
        title={switcher}
        subtitle={`${clusters.length} Kubernetes clusters`}
        actions={
          <>
            <Button variant="outline" onClick={discover}>
              <Download />
              Discover
            </Button>
            <Button onClick={openNew}>
              <Plus />
              Add cluster
            </Button>
          </>
        }
      />
      <Input aria-label="Filter clusters" placeholder="Filter clusters…" value={filter} onChange={(event) => setFilter(event.target.value)} className="max-w-sm" />
      {shown.length === 0 ? (
        filter.trim() !== "" ? (
          <EmptyState icon={Boxes} title={emptyFilterText("clusters", filter)} />
        ) : (
          <EmptyState
            icon={Boxes}
            title="No clusters yet"
            description="Add a Kubernetes cluster, or import contexts from your kubeconfig."
            action={{ label: "Add cluster", onClick: openNew, icon: Plus }}
            secondaryAction={{ label: "Import from kubeconfig", onClick: discover, icon: Download }}
          />
        )
      ) : (
        <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
          {shown.map((cluster) => (
            <ClusterCard
              key={cluster.id}
              cluster={cluster}
              onEdit={() => {
                setEditing(cluster);
                setFormOpen(true);
              }}
              onOpen={() => openSession("kubernetes", cluster.name, cluster.id)}
            />
          ))}
        </div>
      )}
      <ClusterForm open={formOpen} cluster={editing} onClose={() => setFormOpen(false)} />
    </>
  );
}
