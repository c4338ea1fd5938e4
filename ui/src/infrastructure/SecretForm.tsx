import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../components/ui/dialog";
import { Input } from "../components/ui/input";
import { secretCategoryLabels } from "../lib/labels";
import type { AppSettings } from "../lib/settings";
import type { Secret } from "../lib/types";
import { shortId } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { FormField, selectClass, textareaClass } from "./FormField";
import { parseTags, tagsText } from "./inventory";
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
  const { draft, set, saving, setSaving } = useDraftForm<Draft>(open, onClose, secret, () =>
    secretDraft(secret, useAppStore.getState().settings.secrets),
  );

  const save = async () => {
    const store = useAppStore.getState();
    if (!draft.name.trim() || !draft.value.trim()) {
      store.toast({ title: "Missing fields", description: "Name and Value are required.", variant: "error" });
      return;
    }
    setSaving(true);
    const now = new Date().toISOString();
    try {
      await store.upsertSecret({
        id: secret?.id ?? `sec-${shortId()}`,
        name: draft.name.trim(),
        category: draft.category,
        value: draft.value,
        notes: draft.notes,
        tags: parseTags(draft.tags),
        createdAt: secret?.createdAt ?? now,
        updatedAt: now,
      });
    } catch {
      return; // the store has shown "Save failed"; the form stays open
    } finally {
      setSaving(false);
    }
    store.toast({ title: secret ? "Secret updated" : "Secret added", variant: "success" });
    onClose();
  };

  return (
    <Dialog open={open} onOpenChange={(shown) => !shown && onClose()}>
      <DialogContent className="max-w-xl" data-testid="secret-form">
        <DialogHeader>
          <DialogTitle>{secret ? "Edit secret" : "New secret"}</DialogTitle>
          <DialogDescription>Stored encrypted with AES-256-GCM. Never written in plaintext.</DialogDescription>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-3">
          <FormField label="Name">{(id) => <Input id={id} placeholder="postgres-password" value={draft.name} onChange={(event) => set("name", event.target.value)} />}</FormField>
          <FormField label="Category">
            {(id) => (
              <select id={id} className={selectClass} value={draft.category} onChange={(event) => set("category", event.target.value)}>
                {Object.entries(secretCategoryLabels).map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
            )}
          </FormField>
          <FormField label="Value" className="col-span-2">
            {(id) => <textarea id={id} className={`${textareaClass} font-mono`} placeholder="••••••••••••" value={draft.value} onChange={(event) => set("value", event.target.value)} />}
          </FormField>
          <FormField label="Tags (comma separated)" className="col-span-2">
            {(id) => <Input id={id} placeholder="postgres, production" value={draft.tags} onChange={(event) => set("tags", event.target.value)} />}
          </FormField>
          <FormField label="Notes" className="col-span-2">
            {(id) => <textarea id={id} className={textareaClass} value={draft.notes} onChange={(event) => set("notes", event.target.value)} />}
          </FormField>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={saving} onClick={save}>
            {secret ? "Save changes" : "Add secret"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
