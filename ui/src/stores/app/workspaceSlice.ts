// The current workspace and the known ones: onboarding, creating, opening, switching, copying,
// restoring and removing them, and the members of the current one.
import type { Toast, WorkspaceInfo } from "../../lib/types";
import { useRecordingStore } from "../recordingStore";
import { workspaceResetState, type WorkspaceActions } from "./model";
import type { SliceContext } from "./sliceContext";

export function workspaceSlice({ set, get, api, fail, succeed }: SliceContext): WorkspaceActions {
  // Steps 2 to 4 of a workspace change: the new workspace's vault state, the recording of the
  // old one discarded, and every per-workspace list back to its start.
  const enterWorkspace = async (info: WorkspaceInfo, withOnboarding: boolean) => {
    const [vaultExists, onboarding] = await Promise.all([
      api.vaultExists(),
      withOnboarding ? api.workspaceOnboardingStatus() : Promise.resolve(undefined),
    ]);
    useRecordingStore.getState().discardRecording();
    set({
      ...workspaceResetState(get().sessionsGeneration),
      workspaceInfo: info,
      vaultExists,
      ...(withOnboarding ? { workspaceOnboarding: onboarding ?? null } : {}),
    });
  };

  const changeWorkspace = async (
    command: () => Promise<WorkspaceInfo>,
    success: (info: WorkspaceInfo) => [string, string | undefined, Toast["variant"]?],
    failure: string,
    withOnboarding = false,
  ): Promise<boolean> => {
    try {
      const info = await command();
      await enterWorkspace(info, withOnboarding);
      await get().refreshWorkspaces();
      await get().refreshWorkspaceMembers();
      const [title, description, variant] = success(info);
      succeed(title, description, variant);
      return true;
    } catch (error) {
      fail(failure, error);
      return false;
    }
  };

  const removeActiveOr = async (
    id: string,
    command: () => Promise<WorkspaceInfo>,
    success: string,
    failure: string,
  ): Promise<boolean> => {
    try {
      const wasActive = get().workspaceInfo?.id === id;
      const info = await command();
      if (wasActive) {
        await enterWorkspace(info, false);
        await get().refreshWorkspaceMembers();
      } else {
        set({ workspaceInfo: info });
      }
      await get().refreshWorkspaces();
      succeed(success);
      return true;
    } catch (error) {
      fail(failure, error);
      return false;
    }
  };

  return {
    refreshWorkspaceInfo: async () => {
      try {
        const info = await api.workspaceInfo(get().settings.notes.vaultPath);
        if (info) set({ workspaceInfo: info });
      } catch (error) {
        fail("Workspace info unavailable", error);
      }
    },

    refreshWorkspaces: async () => {
      try {
        set({ workspaces: (await api.workspaceList()) ?? [] });
      } catch (error) {
        fail("Workspace list unavailable", error);
      }
    },

    refreshWorkspaceMembers: async () => {
      try {
        set({ workspaceMembers: (await api.workspaceMembers()) ?? [] });
      } catch (error) {
        fail("Workspace members unavailable", error);
      }
    },

    completeWorkspaceOnboardingCreate: (name, rootPath) =>
      changeWorkspace(
        () => api.workspaceOnboardingCreate(name, rootPath),
        (info) => ["Workspace selected", info.rootPath],
        "Could not create workspace",
        true,
      ),
    completeWorkspaceOnboardingOpen: (rootPath) =>
      changeWorkspace(
        () => api.workspaceOnboardingOpen(rootPath),
        (info) => ["Workspace opened", info.rootPath],
        "Could not open workspace",
        true,
      ),
    completeWorkspaceOnboardingLegacy: () =>
      changeWorkspace(
        () => api.workspaceOnboardingContinueLegacy(),
        () => ["Using local app-data workspace", undefined, "default"],
        "Could not continue",
        true,
      ),
    createWorkspace: (name, rootPath) =>
      changeWorkspace(
        () => api.workspaceCreate(name, rootPath),
        (info) => ["Workspace created", info.rootPath],
        "Could not create workspace",
      ),
    copyCurrentWorkspace: (name, rootPath) =>
      changeWorkspace(
        () => api.workspaceCopyCurrent(name, rootPath, get().settings.notes.vaultPath),
        (info) => ["Workspace copied", info.rootPath],
        "Could not copy workspace",
      ),
    openWorkspace: (rootPath) =>
      changeWorkspace(
        () => api.workspaceOpen(rootPath),
        (info) => ["Workspace opened", info.rootPath],
        "Could not open workspace",
      ),
    switchWorkspace: async (id) => {
      if (get().workspaceInfo?.id === id) return true;
      return changeWorkspace(
        () => api.workspaceSwitch(id),
        (info) => ["Workspace switched", info.name],
        "Could not switch workspace",
      );
    },
    importWorkspaceBackup: (backupPath, rootPath, password) =>
      changeWorkspace(
        () => api.workspaceImportBackup(backupPath, rootPath, password),
        (info) => ["Workspace backup restored", info.rootPath],
        "Could not restore backup",
      ),

    removeWorkspaceFromApp: (id) =>
      removeActiveOr(
        id,
        () => api.workspaceRemoveFromApp(id, get().settings.notes.vaultPath),
        "Workspace removed from app",
        "Could not remove workspace",
      ),
    deleteWorkspaceFolder: (id, expectedName) =>
      removeActiveOr(
        id,
        () => api.workspaceDeleteFolder(id, expectedName, get().settings.notes.vaultPath),
        "Workspace folder deleted",
        "Could not delete workspace folder",
      ),

    exportWorkspaceBackup: async (destPath, password) => {
      try {
        await api.workspaceExportBackup(destPath, password, get().settings.notes.vaultPath);
        succeed("Workspace backup exported", destPath);
        return true;
      } catch (error) {
        fail("Could not export backup", error);
        return false;
      }
    },

    addWorkspaceMember: async (displayName, email, role) => {
      try {
        set({ workspaceMembers: await api.workspaceAddMember(displayName, email, role) });
        succeed("Member added");
      } catch (error) {
        fail("Could not add member", error);
        throw error;
      }
    },
    updateWorkspaceMemberRole: async (memberId, role) => {
      try {
        set({ workspaceMembers: await api.workspaceUpdateMemberRole(memberId, role) });
        succeed("Role updated");
        return true;
      } catch (error) {
        fail("Could not update role", error);
        return false;
      }
    },
    removeWorkspaceMember: async (memberId) => {
      try {
        set({ workspaceMembers: await api.workspaceRemoveMember(memberId) });
        succeed("Member removed");
        return true;
      } catch (error) {
        fail("Could not remove member", error);
        return false;
      }
    },
  };
}
