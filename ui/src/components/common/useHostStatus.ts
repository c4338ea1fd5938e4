// Reachability of one endpoint: probed when first shown unless a recent answer exists, then
// once per interval while the window is visible. The store keeps one probe per endpoint.
import { useEffect } from "react";

import type { HostCheck } from "../../lib/types";
import { useAppStore } from "../../stores/appStore";

export const hostPollMs = 300_000;

export function isCheckStale(check: HostCheck | undefined, intervalMs: number, now: number = Date.now()): boolean {
  if (!check?.checkedAt) return true;
  const at = Date.parse(check.checkedAt);
  return Number.isNaN(at) || now - at > intervalMs;
}

export function useHostStatus(host: string, port: number, pollMs: number = hostPollMs): HostCheck {
  const key = `${host}:${port}`;
  const check = useAppStore((state) => state.hostStatus[key]);

  useEffect(() => {
    const store = useAppStore.getState();
    if (isCheckStale(store.hostStatus[key], pollMs)) void store.checkHost(host, port);
    if (pollMs <= 0) return;
    const timer = setInterval(() => {
      if (document.visibilityState !== "hidden") void useAppStore.getState().checkHost(host, port);
    }, pollMs);
    return () => clearInterval(timer);
  }, [host, port, pollMs, key]);

  return check ?? { state: "checking" };
}
