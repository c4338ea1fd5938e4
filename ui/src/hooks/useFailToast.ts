import { useCallback } from "react";

import { errorText } from "../lib/describeError";
import { useAppStore } from "../stores/appStore";

// A failed operation as an error toast: what failed, then why.
export function useFailToast() {
  const toast = useAppStore((state) => state.toast);
  return useCallback((title: string, error: unknown) => toast({ title, description: errorText(error), variant: "error" }), [toast]);
}
