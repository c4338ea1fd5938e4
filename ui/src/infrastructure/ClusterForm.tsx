import { Input } from "../components/ui/input";
import { distributionLabels } from "../lib/labels";
import type { AppSettings } from "../lib/settings";
import type { Cluster } from "../lib/types";
import { shortId } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { FormField, LabelSelectField } from "./FormField";
import { parseTags, tagsText } from "./inventory";
import { InventoryFormDialog } from "./InventoryFormDialog";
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
  const { draft, set, saving, submit } = useDraftForm<Draft>(open, onClose, cluster, () =>
    clusterDraft(cluster, useAppStore.getState().settings.kubernetes),
  );

  const save = () =>
    submit({
      complete: draft.name.trim() !== "" && draft.context.trim() !== "",
      requiredText: "Name and Context are required.",
      write: () =>
        useAppStore.getState().upsertCluster({
          ...(cluster ?? { autoDiscovered: false, notes: "", links: [], lastUsedAt: null }),
          id: cluster?.id ?? `cl-${shortId()}`,
          name: draft.name.trim(),
          distribution: draft.distribution,
          context: draft.context.trim(),
          namespace: draft.namespace.trim(),
          kubeconfigPath: draft.kubeconfigPath.trim(),
          tags: parseTags(draft.tags),
          createdAt: cluster?.createdAt ?? new Date().toISOString(),
        }),
      doneTitle: cluster ? "Cluster updated" : "Cluster added",
    });

  return (
    <InventoryFormDialog
      open={open}
      onClose={onClose}
      testId="cluster-form"
      title={cluster ? "Edit cluster" : "Add cluster"}
      description="Point Tessak at a kubeconfig and context."
      saveLabel={cluster ? "Save changes" : "Add cluster"}
      saving={saving}
      onSave={save}
    >
      <FormField label="Name">{(id) => <Input id={id} placeholder="production-cluster" value={draft.name} onChange={(event) => set("name", event.target.value)} />}</FormField>
      <LabelSelectField label="Distribution" table={distributionLabels} value={draft.distribution} onChange={(value) => set("distribution", value)} />
      <FormField label="Context">{(id) => <Input id={id} placeholder="prod-eks" value={draft.context} onChange={(event) => set("context", event.target.value)} />}</FormField>
      <FormField label="Namespace">{(id) => <Input id={id} placeholder="default" value={draft.namespace} onChange={(event) => set("namespace", event.target.value)} />}</FormField>
      <FormField label="Kubeconfig path" className="col-span-2">
        {(id) => <Input id={id} placeholder="~/.kube/config" value={draft.kubeconfigPath} onChange={(event) => set("kubeconfigPath", event.target.value)} />}
      </FormField>
      <FormField label="Tags (comma separated)" className="col-span-2">
        {(id) => <Input id={id} placeholder="aws, production" value={draft.tags} onChange={(event) => set("tags", event.target.value)} />}
      </FormField>
    </InventoryFormDialog>
  );
}
