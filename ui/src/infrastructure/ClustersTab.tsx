// The clusters tab: filter, cards with their facts, namespace switch, the form.
import { Boxes, Sparkles } from "lucide-react";
import { useState, type ReactNode } from "react";

import { TagList } from "../components/common/TagList";
import { Badge } from "../components/ui/badge";
import { Card } from "../components/ui/card";
import { DropdownMenuItem } from "../components/ui/dropdown";
import { useOpenSession } from "../hooks/useOpenSession";
import { distributionLabels, labelOf } from "../lib/labels";
import type { Cluster } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { ClusterForm } from "./ClusterForm";
import { InventoryCardFooter } from "./InventoryCardFooter";
import { filterClusters } from "./inventory";
import { InventoryTab, type InventoryTabText } from "./InventoryTab";
import { useRecordForm } from "./useRecordForm";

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
      <InventoryCardFooter
        name={cluster.name}
        lastUsedAt={cluster.lastUsedAt}
        actionLabel="Open"
        onAction={onOpen}
        onEdit={onEdit}
        onDelete={() => useAppStore.getState().deleteCluster(cluster.id)}
        menuItems={<DropdownMenuItem onSelect={() => setTimeout(() => void switchNamespace(cluster), 0)}>Switch namespace</DropdownMenuItem>}
      />
    </Card>
  );
}

const clusterTabText: InventoryTabText = {
  noun: "clusters",
  importLabel: "Discover",
  addLabel: "Add cluster",
  emptyTitle: "No clusters yet",
  emptyDescription: "Add a Kubernetes cluster, or import contexts from your kubeconfig.",
  emptyAddLabel: "Add cluster",
  emptyImportLabel: "Import from kubeconfig",
};

export function ClustersTab({ switcher, createRequested, onCreateHandled }: { switcher: ReactNode; createRequested: boolean; onCreateHandled: () => void }) {
  const clusters = useAppStore((state) => state.clusters);
  const [filter, setFilter] = useState("");
  const form = useRecordForm<Cluster>(createRequested, onCreateHandled);
  const openSession = useOpenSession();

  const shown = filterClusters(clusters, filter);
  const discover = () => void useAppStore.getState().discoverClusters();

  return (
    <>
      <InventoryTab
        switcher={switcher}
        subtitle={`${clusters.length} Kubernetes clusters`}
        icon={Boxes}
        text={clusterTabText}
        filter={filter}
        onFilterChange={setFilter}
        onImport={discover}
        onAdd={form.openNew}
        empty={shown.length === 0}
      >
        <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
          {shown.map((cluster) => (
            <ClusterCard key={cluster.id} cluster={cluster} onEdit={() => form.openEdit(cluster)} onOpen={() => openSession("kubernetes", cluster.name, cluster.id)} />
          ))}
        </div>
      </InventoryTab>
      <ClusterForm open={form.formOpen} cluster={form.editing} onClose={form.closeForm} />
    </>
  );
}
