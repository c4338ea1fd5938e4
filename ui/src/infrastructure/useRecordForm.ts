// Which record the add/edit form shows (none for a new one) and whether it is open. A request
// from outside to create (a palette command, a link) opens it empty once, then is reported handled.
import { useCallback, useEffect, useState } from "react";

export function useRecordForm<T>(createRequested = false, onCreateHandled?: () => void) {
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<T | null>(null);

  const openNew = useCallback(() => {
    setEditing(null);
    setFormOpen(true);
  }, []);
  const openEdit = useCallback((record: T) => {
    setEditing(record);
    setFormOpen(true);
  }, []);
  const closeForm = useCallback(() => setFormOpen(false), []);

  useEffect(() => {
    if (!createRequested) return;
    openNew();
    onCreateHandled?.();
  }, [createRequested, onCreateHandled, openNew]);

  return { formOpen, editing, openNew, openEdit, closeForm };
}
