import { AlertTriangle, Sparkles } from "lucide-react";

import { Button } from "../components/ui/button";
import { useDemoWorkspace } from "../hooks/useDemoWorkspace";
import { useAppStore } from "../stores/appStore";

export function DemoBanner() {
  const demo = useDemoWorkspace();
  const empty = useAppStore((state) => state.servers.length + state.clusters.length + state.secrets.length === 0);
  if (demo.present) {
    return (
      <div data-testid="demo-banner" className="flex flex-wrap items-center gap-3 rounded-lg border border-warning/40 bg-warning/10 px-4 py-3 text-sm text-warning">
        <AlertTriangle className="h-4 w-4 shrink-0" />
        <span className="flex-1">This is demo data — explore the Redis OOM incident, then remove it when you're ready.</span>
        <Button size="sm" variant="outline" disabled={demo.busy} onClick={demo.remove}>
          Remove demo data
        </Button>
      </div>
    );
  }
  if (!empty) return null;
  return (
    <div data-testid="new-here-banner" className="flex flex-wrap items-center gap-3 rounded-lg border bg-muted/40 px-4 py-3 text-sm">
      <Sparkles className="h-4 w-4 shrink-0 text-primary" />
      <span className="flex-1">New here? Load a demo workspace — a real-looking incident with servers, a cluster, and an AI-runbook.</span>
      <Button size="sm" disabled={demo.busy} onClick={demo.load}>
        Load demo workspace
      </Button>
    </div>
  );
}
