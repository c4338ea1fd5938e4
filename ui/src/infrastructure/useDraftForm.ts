import { useEffect, useState } from "react";

import { useCloseOnLock } from "../hooks/useCloseOnLock";
import { useAppStore } from "../stores/appStore";

export interface Submission {
  // Whether the required fields are filled in; when not, `requiredText` says which they are.
  complete: boolean;
  requiredText: string;
  // Answers whether the record was stored; a failure has been shown by the store.
  write: () => Promise<boolean>;
  doneTitle: string;
}

// What every inventory form keeps: a draft made afresh each time the form opens (from the
// record being edited and the settings of that moment), a setter per field, and the busy flag
// of a save. The form closes when the vault locks, and after a save that stored the record.
export function useDraftForm<D>(open: boolean, onClose: () => void, record: unknown, makeDraft: () => D) {
  const [draft, setDraft] = useState<D>(makeDraft);
  const [saving, setSaving] = useState(false);
  useCloseOnLock(open, onClose);

  // `makeDraft` reads the store when it runs: only opening, or another record, makes a new draft.
  useEffect(() => {
    if (open) setDraft(makeDraft());
  }, [open, record]); // eslint-disable-line react-hooks/exhaustive-deps

  const set = <K extends keyof D>(key: K, value: D[K]) => setDraft((current) => ({ ...current, [key]: value }));

  const submit = async ({ complete, requiredText, write, doneTitle }: Submission) => {
    const store = useAppStore.getState();
    if (!complete) {
      store.toast({ title: "Missing fields", description: requiredText, variant: "error" });
      return;
    }
    setSaving(true);
    try {
      if (!(await write())) return;
    } finally {
      setSaving(false);
    }
    store.toast({ title: doneTitle, variant: "success" });
    onClose();
  };

  return { draft, set, saving, submit };
}
