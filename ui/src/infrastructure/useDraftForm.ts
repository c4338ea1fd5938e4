import { useEffect, useState } from "react";

import { useCloseOnLock } from "../hooks/useCloseOnLock";

// What every inventory form keeps: a draft made afresh each time the form opens (from the
// record being edited and the settings of that moment), a setter per field, and the busy flag
// of a save. The form closes when the vault locks.
export function useDraftForm<D>(open: boolean, onClose: () => void, record: unknown, makeDraft: () => D) {
  const [draft, setDraft] = useState<D>(makeDraft);
  const [saving, setSaving] = useState(false);
  useCloseOnLock(open, onClose);

  // `makeDraft` reads the store when it runs: only opening, or another record, makes a new draft.
  useEffect(() => {
    if (open) setDraft(makeDraft());
  }, [open, record]); // eslint-disable-line react-hooks/exhaustive-deps

  const set = <K extends keyof D>(key: K, value: D[K]) => setDraft((current) => ({ ...current, [key]: value }));

  return { draft, set, saving, setSaving };
}
