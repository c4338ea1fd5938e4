import { useCallback, useState } from "react";

import { apiBridge } from "../lib/api";
import { isDesktopShell } from "../lib/bridge";
import { hasDemoData, loadDemoWorkspace, removeDemoWorkspace } from "../lib/demo";
import { errorText } from "../lib/describeError";
import { useAppStore } from "../stores/appStore";

// The demo's load and remove actions with their toasts, for the palette, Dashboard and Settings.
export function useDemoWorkspace() {
  const present = useAppStore((state) => hasDemoData([state.servers, state.clusters, state.secrets]));
  const [busy, setBusy] = useState(false);

  const load = useCallback(async () => {
    const store = useAppStore.getState();
    setBusy(true);
    try {
      await loadDemoWorkspace(store, apiBridge, isDesktopShell);
      store.toast({
        title: "Demo workspace loaded",
        description: "Explore the Redis OOM incident — two linked runbooks, servers, and a cluster.",
        variant: "success",
      });
    } catch (error) {
      store.toast({ title: "Could not load demo workspace", description: errorText(error), variant: "error" });
    } finally {
      setBusy(false);
    }
  }, []);

  const remove = useCallback(async () => {
    const store = useAppStore.getState();
    setBusy(true);
    try {
      await removeDemoWorkspace(store, apiBridge, isDesktopShell);
      store.toast({ title: "Demo workspace removed", variant: "default" });
    } catch (error) {
      store.toast({ title: "Could not remove demo data", description: errorText(error), variant: "error" });
    } finally {
      setBusy(false);
    }
  }, []);

  return { present, busy, load, remove };
}
