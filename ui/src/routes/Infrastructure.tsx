import { useCallback, useEffect, useState } from "react";
import { useLocation, useNavigate, useSearchParams } from "react-router";

import { PageContainer } from "../components/common/Page";
import { ClustersTab } from "../infrastructure/ClustersTab";
import { ServersTab } from "../infrastructure/ServersTab";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";

export default function InfrastructurePage() {
  const [params, setParams] = useSearchParams();
  const location = useLocation();
  const navigate = useNavigate();
  const tab = params.get("tab") === "clusters" ? "clusters" : "servers";
  const serverCount = useAppStore((state) => state.servers.length);
  const clusterCount = useAppStore((state) => state.clusters.length);
  // Arriving with `create` opens the form once; the flag is then dropped from the history entry.
  const [createRequested, setCreateRequested] = useState(false);
  const createInState = (location.state as { create?: boolean } | null)?.create === true;
  useEffect(() => {
    if (createInState) setCreateRequested(true);
  }, [createInState, location.key]);
  const onCreateHandled = useCallback(() => {
    setCreateRequested(false);
    navigate({ pathname: location.pathname, search: location.search }, { replace: true, state: null });
  }, [navigate, location.pathname, location.search]);

  const show = (next: "servers" | "clusters") => setParams(next === "clusters" ? { tab: "clusters" } : {}, { replace: true });

  const switcher = (
    <div role="tablist" className="inline-flex rounded-lg border bg-muted/40 p-1">
      {(
        [
          ["servers", "Servers", serverCount],
          ["clusters", "Clusters", clusterCount],
        ] as const
      ).map(([id, label, count]) => (
        <button
          key={id}
          type="button"
          role="tab"
          aria-selected={tab === id}
          data-tab={id}
          onClick={() => show(id)}
          className={cn("flex items-center gap-2 rounded-md px-4 py-1.5 text-lg font-semibold text-muted-foreground", tab === id && "bg-background text-foreground shadow-sm")}
        >
          {label}
          <span className="rounded bg-muted px-1.5 text-xs font-medium">{count}</span>
        </button>
      ))}
    </div>
  );

  return (
    <PageContainer data-row-list="">
      {tab === "servers" ? (
        <ServersTab switcher={switcher} createRequested={createRequested} onCreateHandled={onCreateHandled} />
      ) : (
        <ClustersTab switcher={switcher} createRequested={createRequested} onCreateHandled={onCreateHandled} />
      )}
    </PageContainer>
  );
}
