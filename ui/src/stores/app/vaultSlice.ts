// The vault's lock: whether it exists, unlocking and creating it, locking, and what an unlock
// loads into the store.
import { mergeSettings, type AppSettings } from "../../lib/settings";
import { useRecordingStore } from "../recordingStore";
import { pruneRecent, relayTokenSecretId, type VaultActions } from "./model";
import type { SliceContext } from "./sliceContext";

export function vaultSlice({ set, get, api, inShell, fail }: SliceContext): VaultActions {
  // A token saved in clear by an older build moves into the vault; the settings then drop it,
  // and are saved at once so the clear copy leaves the database too.
  const moveLegacyRelayToken = async (settings: AppSettings): Promise<AppSettings> => {
    const sync = settings.sync as AppSettings["sync"] & { relayToken?: unknown };
    if (!("relayToken" in sync)) return settings;
    const { relayToken, ...rest } = sync;
    const cleaned = { ...settings, sync: rest } as AppSettings;
    if (typeof relayToken !== "string" || relayToken === "") return cleaned;
    const now = new Date().toISOString();
    try {
      await api.saveSecret({
        id: relayTokenSecretId,
        name: "Relay token",
        category: "token",
        value: relayToken,
        notes: "",
        tags: ["sync"],
        createdAt: now,
        updatedAt: now,
      });
      await api.saveSettings(cleaned);
      return cleaned;
    } catch {
      // Kept until a later unlock can move it; losing the token would break sync.
      return settings;
    }
  };

  return {
    bootstrap: async () => {
      try {
        const [vaultExists, workspaceOnboarding] = await Promise.all([api.vaultExists(), api.workspaceOnboardingStatus()]);
        set({ vaultExists, workspaceOnboarding, booting: false });
      } catch {
        set({ booting: false });
      }
    },

    unlock: async (password) => {
      let answer = false;
      try {
        answer = await api.unlockVault(password);
      } catch {
        return false;
      }
      if (answer) {
        set({ locked: false, hasUnlocked: true });
        await get().hydrate();
      }
      return answer;
    },

    initVault: async (password) => {
      try {
        await api.initVault(password);
      } catch (error) {
        fail("Could not create vault", error);
        return false;
      }
      set({ vaultExists: true, locked: false, hasUnlocked: true });
      await get().hydrate();
      return true;
    },

    lock: async () => {
      const recording = useRecordingStore.getState();
      if (recording.recording) recording.stop("vault_locked");
      try {
        await api.lockVault();
      } catch {
        // the overlay still covers the page; the next unlock checks the password anyway
      }
      // Plain secret values stay in the page only while the vault is open.
      set({ locked: true, secrets: [], paletteOpen: false });
    },

    hydrate: async () => {
      if (!inShell) {
        const [info, members] = await Promise.all([api.workspaceInfo(""), api.workspaceMembers()]);
        set({ workspaceInfo: info, workspaceMembers: members ?? [] });
        return;
      }
      try {
        const [servers, clusters, secrets, activity, stored, recent, workspaces, members] = await Promise.all([
          api.listServers(),
          api.listClusters(),
          api.listSecrets(),
          api.listActivity(),
          api.getSettings(),
          api.listRecentSessions(),
          api.workspaceList(),
          api.workspaceMembers(),
        ]);
        let settings = stored && typeof stored === "object" ? mergeSettings(get().settings, stored) : get().settings;
        const info = await api.workspaceInfo(settings.notes.vaultPath);
        settings = await moveLegacyRelayToken(settings);
        const previous = get();
        set({
          servers: servers ?? previous.servers,
          clusters: clusters ?? previous.clusters,
          secrets: secrets ?? previous.secrets,
          activity: activity ?? previous.activity,
          settings,
          workspaceInfo: info ?? previous.workspaceInfo,
          workspaces: workspaces ?? previous.workspaces,
          workspaceMembers: members ?? previous.workspaceMembers,
          recentSessions: recent ? pruneRecent(recent) : previous.recentSessions,
        });
      } catch (error) {
        fail("Failed to load data", error);
      }
    },
  };
}
