import { Input } from "../components/ui/input";
import { secretCategoryLabels } from "../lib/labels";
import type { AppSettings } from "../lib/settings";
import type { Secret } from "../lib/types";
import { shortId } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { FormField, LabelSelectField, textareaClass } from "./FormField";
import { parseTags, tagsText } from "./inventory";
import { InventoryFormDialog } from "./InventoryFormDialog";
import { useDraftForm } from "./useDraftForm";

interface Draft {
  name: string;
  category: string;
  value: string;
  tags: string;
  notes: string;
}

export function secretDraft(secret: Secret | null, defaults: AppSettings["secrets"]): Draft {
  if (!secret) return { name: "", category: defaults.defaultCategory, value: "", tags: tagsText(parseTags(defaults.defaultTags)), notes: "" };
  return { name: secret.name, category: secret.category, value: secret.value, tags: tagsText(secret.tags), notes: secret.notes ?? "" };
}

export function SecretForm({ open, secret, onClose }: { open: boolean; secret: Secret | null; onClose: () => void }) {
  const { draft, set, saving, submit } = useDraftForm<Draft>(open, onClose, secret, () =>
    secretDraft(secret, useAppStore.getState().settings.secrets),
  );

  const save = () =>
    submit({
      complete: draft.name.trim() !== "" && draft.value.trim() !== "",
      requiredText: "Name and Value are required.",
      write: async () => {
        const now = new Date().toISOString();
        try {
          await useAppStore.getState().upsertSecret({
            id: secret?.id ?? `sec-${shortId()}`,
            name: draft.name.trim(),
            category: draft.category,
            value: draft.value,
            notes: draft.notes,
            tags: parseTags(draft.tags),
            createdAt: secret?.createdAt ?? now,
            updatedAt: now,
          });
          return true;
        } catch {
          return false; // the store has shown "Save failed"; the form stays open
        }
      },
      doneTitle: secret ? "Secret updated" : "Secret added",
    });

  return (
    <InventoryFormDialog
      open={open}
      onClose={onClose}
      testId="secret-form"
      title={secret ? "Edit secret" : "New secret"}
      description="Stored encrypted with AES-256-GCM. Never written in plaintext."
      saveLabel={secret ? "Save changes" : "Add secret"}
      saving={saving}
      onSave={save}
    >
      <FormField label="Name">{(id) => <Input id={id} placeholder="postgres-password" value={draft.name} onChange={(event) => set("name", event.target.value)} />}</FormField>
      <LabelSelectField label="Category" table={secretCategoryLabels} value={draft.category} onChange={(value) => set("category", value)} />
      <FormField label="Value" className="col-span-2">
        {(id) => <textarea id={id} className={`${textareaClass} font-mono`} placeholder="••••••••••••" value={draft.value} onChange={(event) => set("value", event.target.value)} />}
      </FormField>
      <FormField label="Tags (comma separated)" className="col-span-2">
        {(id) => <Input id={id} placeholder="postgres, production" value={draft.tags} onChange={(event) => set("tags", event.target.value)} />}
      </FormField>
      <FormField label="Notes" className="col-span-2">
        {(id) => <textarea id={id} className={textareaClass} value={draft.notes} onChange={(event) => set("notes", event.target.value)} />}
      </FormField>
    </InventoryFormDialog>
  );
}
