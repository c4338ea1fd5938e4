import { Tip } from "../ui/tooltip";
import type { HostCheck } from "../../lib/types";
import { cn } from "../../lib/utils";
import { useAppStore } from "../../stores/appStore";
import { hostPollMs, useHostStatus } from "./useHostStatus";

export function hostStatusLabel(check: HostCheck): string {
  const base =
    check.state === "online"
      ? check.latencyMs != null
        ? `Online · ${check.latencyMs}ms`
        : "Online"
      : check.state === "offline"
        ? "Offline"
        : check.state === "checking"
          ? "Checking…"
          : "Status unavailable";
  return check.state === "checking" ? base : `${base} · click to re-check`;
}

const dotClass: Record<HostCheck["state"], string> = {
  online: "bg-success shadow-[0_0_0_3px_hsl(var(--success)/0.25)] animate-pulse",
  offline: "bg-destructive",
  checking: "bg-muted-foreground/60 animate-pulse",
  unknown: "bg-muted-foreground/60",
};

export function HostStatusDot({ host, port, pollMs = hostPollMs }: { host: string; port: number; pollMs?: number }) {
  const check = useHostStatus(host, port, pollMs);
  const label = hostStatusLabel(check);
  return (
    <Tip label={label} delay={200}>
      <button
        type="button"
        aria-label={label}
        data-testid="host-status-dot"
        data-state={check.state}
        onClick={(event) => {
          event.stopPropagation();
          if (check.state !== "checking") void useAppStore.getState().checkHost(host, port);
        }}
        className="flex h-4 w-4 shrink-0 items-center justify-center"
      >
        <span className={cn("block h-2.5 w-2.5 rounded-full", dotClass[check.state])} />
      </button>
    </Tip>
  );
}
