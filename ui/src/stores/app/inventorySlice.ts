// The inventory: servers, clusters and secrets, changed in the store at once and saved through
// the bridge, their discovery from the local configuration, and the reachability of hosts.
import type { HostCheck } from "../../lib/types";
import { shortId } from "../../lib/utils";
import type { AppState, InventoryActions } from "./model";
import type { SliceContext } from "./sliceContext";

export function inventorySlice({ set, get, api, inShell, fail, succeed }: SliceContext): InventoryActions {
  const upsertInto = <T extends { id: string }>(list: T[], entry: T) =>
    list.some((item) => item.id === entry.id)
      ? list.map((item) => (item.id === entry.id ? entry : item))
      : [...list, entry];

  // Removed at once for a quick list; a refused delete puts the entry back where it was,
  // so a failure never looks like success.
  const removeWithRollback = async <K extends "servers" | "clusters" | "secrets">(
    key: K,
    id: string,
    command: (id: string) => Promise<unknown>,
  ): Promise<boolean> => {
    const list = get()[key] as { id: string }[];
    const index = list.findIndex((item) => item.id === id);
    if (index === -1) return true;
    const entry = list[index];
    set({ [key]: list.filter((item) => item.id !== id) } as Partial<AppState>);
    if (!inShell) return true;
    try {
      await command(id);
      return true;
    } catch (error) {
      fail("Delete failed", error);
      const now = get()[key] as { id: string }[];
      if (!now.some((item) => item.id === id)) {
        const restored = [...now];
        restored.splice(Math.min(index, restored.length), 0, entry);
        set({ [key]: restored } as Partial<AppState>);
      }
      return false;
    }
  };

  // Shown in the list at once, then saved; a refused save is reported and answers false.
  const upsertAndSave = async <K extends "servers" | "clusters">(
    key: K,
    entry: AppState[K][number],
    save: (entry: AppState[K][number]) => Promise<unknown>,
  ): Promise<boolean> => {
    set({ [key]: upsertInto(get()[key] as AppState[K][number][], entry) } as Partial<AppState>);
    if (!inShell) return true;
    try {
      await save(entry);
      return true;
    } catch (error) {
      fail("Save failed", error);
      return false;
    }
  };

  return {
    upsertServer: (server) => upsertAndSave("servers", server, (entry) => api.saveServer(entry)),
    upsertCluster: (cluster) => upsertAndSave("clusters", cluster, (entry) => api.saveCluster(entry)),
    upsertSecret: async (secret) => {
      set({ secrets: upsertInto(get().secrets, secret) });
      if (!inShell) return;
      try {
        await api.saveSecret(secret);
      } catch (error) {
        fail("Save failed", error);
        throw error;
      }
    },
    deleteServer: (id) => removeWithRollback("servers", id, api.deleteServer),
    deleteCluster: (id) => removeWithRollback("clusters", id, api.deleteCluster),
    deleteSecret: (id) => removeWithRollback("secrets", id, api.deleteSecret),

    discoverServers: async () => {
      if (!inShell) {
        succeed("Discovery runs in the desktop app", undefined, "default");
        return;
      }
      try {
        const found = (await api.sshDiscover()) ?? [];
        const known = new Set(get().servers.map((server) => server.name.toLowerCase()));
        const fresh = found.filter((server) => !known.has(server.name.toLowerCase()));
        if (fresh.length === 0) {
          succeed("No new hosts found in ~/.ssh/config", undefined, "default");
          return;
        }
        for (const server of fresh) await get().upsertServer({ ...server, id: `srv-${shortId()}` });
        succeed(`Imported ${fresh.length} host(s) from ~/.ssh/config`);
      } catch (error) {
        fail("SSH config discovery failed", error);
      }
    },

    discoverClusters: async () => {
      try {
        const found = (await api.kubeDiscover()) ?? [];
        if (!inShell) {
          succeed("Discovery runs in the desktop app", undefined, "default");
          return;
        }
        const known = new Set(get().clusters.map((cluster) => cluster.context));
        const fresh = found.filter((cluster) => !known.has(cluster.context));
        if (fresh.length === 0) {
          succeed("No new clusters found", undefined, "default");
          return;
        }
        for (const cluster of fresh) await get().upsertCluster({ ...cluster, id: `cl-${shortId()}` });
        succeed(`Discovered ${fresh.length} cluster(s)`);
      } catch (error) {
        fail("Discovery failed", error);
      }
    },

    checkHost: async (host, port) => {
      const key = `${host}:${port}`;
      const previous = get().hostStatus[key];
      if (previous?.state === "checking") return;
      const put = (check: HostCheck) => set({ hostStatus: { ...get().hostStatus, [key]: check } });
      put({ ...previous, state: "checking" });
      try {
        const answer = await api.pingHost(host, port);
        const checkedAt = new Date().toISOString();
        if (!answer) put({ state: "unknown", checkedAt });
        else put({ state: answer.online ? "online" : "offline", latencyMs: answer.latencyMs, checkedAt });
      } catch {
        put({ state: "offline", checkedAt: new Date().toISOString() });
      }
    },
  };
}
