import { useEffect } from "react";

import { useAppStore } from "../stores/appStore";

// A dialog left open under the vault overlay would keep the page's pointer and focus to itself,
// so the overlay could not be used; locking closes it (its unsaved input goes, as the plain
// secret values do).
export function useCloseOnLock(open: boolean, close: () => void) {
  const locked = useAppStore((state) => state.locked);
  useEffect(() => {
    if (open && locked) close();
  }, [open, locked, close]);
}
