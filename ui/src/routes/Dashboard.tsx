import { TerminalSquare } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";

import { PageContainer, PageHeader } from "../components/common/Page";
import { Button } from "../components/ui/button";
import { Checklist } from "../dashboard/Checklist";
import { DemoBanner } from "../dashboard/DemoBanner";
import { RecentActivity, RecentServers, StatCards } from "../dashboard/Overview";
import { TokenUsage } from "../dashboard/TokenUsage";
import { WorkspaceUsage } from "../dashboard/WorkspaceUsage";
import { cn } from "../lib/utils";

export default function DashboardPage() {
  const navigate = useNavigate();
  const [tab, setTab] = useState<"overview" | "workspaces">("overview");
  return (
    <PageContainer>
      <PageHeader
        title="Dashboard"
        subtitle="Your infrastructure at a glance."
        actions={
          <Button onClick={() => navigate("/terminal")}>
            <TerminalSquare />
            Open terminal
          </Button>
        }
      />
      <DemoBanner />
      <Checklist />
      <div role="tablist" className="inline-flex self-start rounded-lg border bg-muted/40 p-1">
        {(
          [
            ["overview", "Overview"],
            ["workspaces", "Workspace dashboards"],
          ] as const
        ).map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            onClick={() => setTab(id)}
            className={cn("rounded-md px-4 py-1.5 text-sm text-muted-foreground", tab === id && "bg-background font-medium text-foreground shadow-sm")}
          >
            {label}
          </button>
        ))}
      </div>
      {tab === "overview" ? (
        <>
          <StatCards />
          <div className="grid gap-6 lg:grid-cols-2">
            <RecentServers />
            <RecentActivity />
          </div>
          <TokenUsage />
        </>
      ) : (
        <WorkspaceUsage />
      )}
    </PageContainer>
  );
}
