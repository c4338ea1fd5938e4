// Where the workspace lives, the workspace tools (demo, onboarding, create, copy, open) and its
// members.
import { FolderOpen, Loader2 } from "lucide-react";
import { useState } from "react";

import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { useDemoWorkspace } from "../hooks/useDemoWorkspace";
import { apiBridge } from "../lib/api";
import { errorText } from "../lib/describeError";
import { removeStored, storageKeys } from "../lib/storage";
import { appVersion } from "../lib/version";
import { restartProductTour } from "../screens/ProductTour";
import { useAppStore } from "../stores/appStore";
import { SettingRow } from "./controls";
import { MembersPanel } from "./MembersPanel";
import { snapshotToastText, type NotebookSnapshotResult } from "./sync";

function PathRow({ label, path }: { label: string; path: string | undefined }) {
  return (
    <SettingRow label={label} hint={<span className="break-all font-mono">{path || "Not resolved yet"}</span>}>
      <Button variant="outline" size="sm" disabled={!path} onClick={() => path && void apiBridge.openPath(path)}>
        Open
      </Button>
    </SettingRow>
  );
}

export function restartOnboarding(workspaceId: string | null | undefined) {
  removeStored(storageKeys.onboarding(workspaceId));
  removeStored(storageKeys.tour(workspaceId));
  restartProductTour(workspaceId);
}

export function WorkspaceSection() {
  const info = useAppStore((state) => state.workspaceInfo);
  const workspaces = useAppStore((state) => state.workspaces);
  const demo = useDemoWorkspace();
  const [name, setName] = useState("Personal");
  const [preparing, setPreparing] = useState(false);

  const prepare = async () => {
    if (!info?.notesPath) return;
    const store = useAppStore.getState();
    setPreparing(true);
    try {
      const result = (await apiBridge.notebookSnapshot(info.notesPath)) as NotebookSnapshotResult;
      store.toast({ title: "Notebook sync prepared", description: snapshotToastText(result), variant: "success" });
    } catch (error) {
      store.toast({ title: "Could not prepare Notebook sync", description: errorText(error), variant: "error" });
    } finally {
      setPreparing(false);
    }
  };

  const createEmpty = async () => {
    const folder = await apiBridge.pickDirectory("Create Tessak workspace");
    if (!folder) return;
    await useAppStore.getState().createWorkspace(name.trim() || "Workspace", folder);
  };

  const copyCurrent = async () => {
    const folder = await apiBridge.pickDirectory("Copy current Tessak workspace");
    if (!folder) return;
    await useAppStore.getState().copyCurrentWorkspace(name.trim() || info?.name || "Workspace", folder);
  };

  const openFolder = async () => {
    const folder = await apiBridge.pickDirectory("Open Tessak workspace");
    if (!folder) return;
    await useAppStore.getState().openWorkspace(folder);
  };

  return (
    <div className="flex flex-col">
      <SettingRow label="Demo workspace" hint="A real-looking Redis OOM incident with servers, a cluster, and an AI-runbook. Safe to remove anytime.">
        <Button variant="outline" disabled={demo.busy} onClick={demo.present ? demo.remove : demo.load}>
          {demo.present ? "Remove demo data" : "Load demo workspace"}
        </Button>
      </SettingRow>
      <SettingRow label="Welcome & onboarding" hint="Replay the interface tour and show the practical checklist on the Dashboard again.">
        <Button
          variant="outline"
          onClick={() => {
            restartOnboarding(info?.id);
            useAppStore.getState().toast({ title: "Onboarding restarted", description: "The welcome tour is ready, followed by the Dashboard checklist.", variant: "default" });
          }}
        >
          Restart onboarding
        </Button>
      </SettingRow>
      <SettingRow label="What's new" hint={`Release notes for this build (Tessak ${appVersion}).`}>
        <Button variant="outline" onClick={() => useAppStore.getState().setWhatsNewOpen(true)}>
          View changelog
        </Button>
      </SettingRow>
      <SettingRow
        label={info?.name ?? "Personal"}
        hint={`${info?.statusLabel ?? "Stored on this device"} · ${info?.secretsEncrypted ? "secrets encrypted" : "secrets not initialized"}`}
      >
        <Button variant="outline" size="sm" disabled={!info?.rootPath} onClick={() => info?.rootPath && void apiBridge.openPath(info.rootPath)}>
          <FolderOpen />
          Reveal workspace
        </Button>
      </SettingRow>
      <PathRow label="Workspace folder" path={info?.rootPath} />
      <PathRow label="Workspace manifest" path={info?.manifestPath} />
      <PathRow label="SQLite database" path={info?.databasePath} />
      <PathRow label="Markdown notes" path={info?.notesPath} />
      <SettingRow label="Notebook sync log" hint="Prepare local Notebook changes before a relay or folder sync uses them.">
        <Button variant="outline" size="sm" disabled={!info?.notesPath || preparing} onClick={prepare}>
          {preparing && <Loader2 className="animate-spin" />}
          {preparing ? "Preparing" : "Prepare"}
        </Button>
      </SettingRow>
      <SettingRow label="Create workspace" hint="Pick a folder you control. Tessak will place the manifest, encrypted database and Markdown notes inside it.">
        <Input aria-label="Workspace name" value={name} onChange={(event) => setName(event.target.value)} className="min-w-0" />
        <Button variant="outline" size="sm" onClick={createEmpty}>
          Empty
        </Button>
        <Button variant="outline" size="sm" onClick={copyCurrent}>
          Copy current
        </Button>
      </SettingRow>
      <SettingRow label="Open workspace" hint="Use an existing Tessak workspace folder, or adopt a folder as a new workspace.">
        <Button variant="outline" size="sm" onClick={openFolder}>
          Open folder
        </Button>
      </SettingRow>
      {workspaces.length > 0 && (
        <div className="flex flex-col gap-2 border-b border-border/60 py-4">
          <p className="text-sm font-medium">Known workspaces</p>
          {workspaces.map((workspace) => (
            <button
              key={workspace.id}
              type="button"
              disabled={workspace.active}
              data-testid="known-workspace"
              onClick={() => void useAppStore.getState().openWorkspace(workspace.rootPath)}
              className="flex items-center justify-between gap-3 rounded-md border p-3 text-left text-sm hover:bg-accent disabled:cursor-default disabled:hover:bg-transparent"
            >
              <span className="min-w-0">
                <span className="block truncate font-medium">{workspace.name}</span>
                <span className="block truncate font-mono text-xs text-muted-foreground">{workspace.rootPath}</span>
              </span>
              <span className="text-xs text-muted-foreground">{workspace.active ? "Active" : "Open"}</span>
            </button>
          ))}
        </div>
      )}
      <MembersPanel />
    </div>
  );
}
