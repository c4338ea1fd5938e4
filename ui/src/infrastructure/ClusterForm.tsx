import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../components/ui/dialog";
import { Input } from "../components/ui/input";
import { distributionLabels } from "../lib/labels";
import type { AppSettings } from "../lib/settings";
import type { Cluster } from "../lib/types";
import { shortId } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { FormField, selectClass } from "./FormField";
import { parseTags, tagsText } from "./inventory";
import { useDraftForm } from "./useDraftForm";

interface Draft {
  name: string;
  distribution: string;
  context: string;
  namespace: string;
  kubeconfigPath: string;
  tags: string;
}

export function clusterDraft(cluster: Cluster | null, defaults: AppSettings["kubernetes"]): Draft {
  if (!cluster) {
    return {
      name: "",
      distribution: defaults.defaultDistribution,
      context: "",
      namespace: defaults.defaultNamespace,
      kubeconfigPath: defaults.defaultKubeconfigPath,
      tags: tagsText(parseTags(defaults.defaultTags)),
    };
  }
  return {
    name: cluster.name,
    distribution: cluster.distribution,
    context: cluster.context,
    namespace: cluster.namespace,
    kubeconfigPath: cluster.kubeconfigPath,
    tags: tagsText(cluster.tags),
  };
}

export function ClusterForm({ open, cluster, onClose }: { open: boolean; cluster: Cluster | null; onClose: () => void }) {
  const { draft, set, saving, setSaving } = useDraftForm<Draft>(open, onClose, cluster, () =>
    clusterDraft(cluster, useAppStore.getState().settings.kubernetes),
  );

  const save = async () => {
    const store = useAppStore.getState();
    if (!draft.name.trim() || !draft.context.trim()) {
      store.toast({ title: "Missing fields", description: "Name and Context are required.", variant: "error" });
      return;
    }
    setSaving(true);
    try {
      const next: Cluster = {
        ...(cluster ?? { autoDiscovered: false, notes: "", links: [], lastUsedAt: null }),
        id: cluster?.id ?? `cl-${shortId()}`,
        name: draft.name.trim(),
        distribution: draft.distribution,
        context: draft.context.trim(),
        namespace: draft.namespace.trim(),
        kubeconfigPath: draft.kubeconfigPath.trim(),
        tags: parseTags(draft.tags),
        createdAt: cluster?.createdAt ?? new Date().toISOString(),
      };
      if (!(await store.upsertCluster(next))) return;
      store.toast({ title: cluster ? "Cluster updated" : "Cluster added", variant: "success" });
      onClose();
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(shown) => !shown && onClose()}>
      <DialogContent className="max-w-xl" data-testid="cluster-form">
        <DialogHeader>
          <DialogTitle>{cluster ? "Edit cluster" : "Add cluster"}</DialogTitle>
          <DialogDescription>Point Tessak at a kubeconfig and context.</DialogDescription>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-3">
          <FormField label="Name">{(id) => <Input id={id} placeholder="production-cluster" value={draft.name} onChange={(event) => set("name", event.target.value)} />}</FormField>
          <FormField label="Distribution">
            {(id) => (
              <select id={id} className={selectClass} value={draft.distribution} onChange={(event) => set("distribution", event.target.value)}>
                {Object.entries(distributionLabels).map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
            )}
          </FormField>
          <FormField label="Context">{(id) => <Input id={id} placeholder="prod-eks" value={draft.context} onChange={(event) => set("context", event.target.value)} />}</FormField>
          <FormField label="Namespace">{(id) => <Input id={id} placeholder="default" value={draft.namespace} onChange={(event) => set("namespace", event.target.value)} />}</FormField>
          <FormField label="Kubeconfig path" className="col-span-2">
            {(id) => <Input id={id} placeholder="~/.kube/config" value={draft.kubeconfigPath} onChange={(event) => set("kubeconfigPath", event.target.value)} />}
          </FormField>
          <FormField label="Tags (comma separated)" className="col-span-2">
            {(id) => <Input id={id} placeholder="aws, production" value={draft.tags} onChange={(event) => set("tags", event.target.value)} />}
          </FormField>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={saving} onClick={save}>
            {cluster ? "Save changes" : "Add cluster"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
