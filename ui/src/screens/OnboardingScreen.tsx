import { FolderOpen, HardDrive, Loader2, ShieldCheck, TriangleAlert } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";

import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../components/ui/card";
import { Input, Label } from "../components/ui/input";
import { apiBridge } from "../lib/api";
import { useAppStore } from "../stores/appStore";

type Busy = "create" | "open" | "legacy" | null;

function Spinning({ when, children }: { when: boolean; children: ReactNode }) {
  return (
    <>
      {when && <Loader2 className="animate-spin" />}
      {children}
    </>
  );
}

export function OnboardingScreen() {
  const status = useAppStore((state) => state.workspaceOnboarding);
  const suggestedName = status?.suggestedName || "Personal";
  const suggestedRoot = status?.suggestedRootPath || "";
  const [name, setName] = useState(suggestedName);
  const [folder, setFolder] = useState(suggestedRoot);
  const [busy, setBusy] = useState<Busy>(null);

  // A new status (another reason, other suggestions) starts the fields over.
  useEffect(() => {
    setName(suggestedName);
    setFolder(suggestedRoot);
  }, [suggestedName, suggestedRoot]);

  const run = async (which: Exclude<Busy, null>, action: () => Promise<unknown>) => {
    setBusy(which);
    try {
      await action();
    } finally {
      setBusy(null);
    }
  };

  const store = useAppStore.getState;
  const browse = async () => {
    const path = await apiBridge.pickDirectory("Create Tessak workspace");
    if (path) setFolder(path);
  };
  const create = () => run("create", () => store().completeWorkspaceOnboardingCreate(name.trim() || "Personal", folder.trim()));
  const open = async () => {
    const path = await apiBridge.pickDirectory("Open Tessak workspace");
    if (path) await run("open", () => store().completeWorkspaceOnboardingOpen(path));
  };
  const legacy = () => run("legacy", () => store().completeWorkspaceOnboardingLegacy());
  const disabled = busy !== null;

  return (
    <div data-testid="onboarding-screen" className="flex h-full items-center justify-center overflow-y-auto p-8">
      <div className="flex w-full max-w-4xl flex-col gap-6 animate-fade-in">
        <div className="drag-region flex items-start justify-between gap-4">
          <div>
            <h1 className="text-3xl font-semibold tracking-tight">Choose your workspace</h1>
            <p className="mt-1 text-muted-foreground">Tessak stores your data in a folder you control.</p>
          </div>
          <Badge variant="success" className="gap-1">
            <ShieldCheck className="h-3.5 w-3.5" />
            No upload
          </Badge>
        </div>

        {status?.reason === "missing_workspace_root" && (
          <div role="alert" className="flex gap-3 rounded-lg border border-warning/40 bg-warning/10 p-4 text-sm">
            <TriangleAlert className="h-5 w-5 shrink-0 text-warning" />
            <div>
              <p className="font-medium">The active workspace folder is missing</p>
              <p className="text-muted-foreground">
                Pick an existing workspace or create a new local folder. Legacy fallback remains available at {status.legacyRootPath}.
              </p>
            </div>
          </div>
        )}

        <div className="grid gap-4 md:grid-cols-[1.4fr_1fr]">
          <Card>
            <CardHeader>
              <CardTitle>Create a local workspace</CardTitle>
              <CardDescription>
                Recommended for normal use. The folder contains the manifest, encrypted database, Markdown notes and future sync metadata.
              </CardDescription>
            </CardHeader>
            <CardContent className="grid gap-4">
              <div className="grid gap-2">
                <Label htmlFor="workspace-name">Workspace name</Label>
                <Input id="workspace-name" value={name} disabled={disabled} onChange={(event) => setName(event.target.value)} />
              </div>
              <div className="grid gap-2">
                <Label htmlFor="workspace-folder">Workspace folder</Label>
                <div className="flex gap-2">
                  <Input id="workspace-folder" value={folder} disabled={disabled} onChange={(event) => setFolder(event.target.value)} className="font-mono text-xs" />
                  <Button variant="outline" disabled={disabled} onClick={() => void browse()}>
                    Browse
                  </Button>
                </div>
              </div>
              <Button disabled={disabled || folder.trim() === ""} onClick={() => void create()}>
                <Spinning when={busy === "create"}>Use this workspace</Spinning>
              </Button>
            </CardContent>
          </Card>

          <div className="grid gap-4">
            <Card>
              <CardHeader>
                <CardTitle className="flex items-center gap-2">
                  <FolderOpen className="h-4 w-4" />
                  Open existing
                </CardTitle>
                <CardDescription>Use a Tessak folder, a synced folder you own, or adopt an empty folder.</CardDescription>
              </CardHeader>
              <CardContent>
                <Button variant="outline" disabled={disabled} onClick={() => void open()}>
                  <Spinning when={busy === "open"}>Open folder</Spinning>
                </Button>
              </CardContent>
            </Card>
            <Card>
              <CardHeader>
                <CardTitle className="flex items-center gap-2">
                  <HardDrive className="h-4 w-4" />
                  Legacy local fallback
                </CardTitle>
                <CardDescription className="break-all">
                  Continue with the app-data workspace at {status?.legacyRootPath || "the default local path"}.
                </CardDescription>
              </CardHeader>
              <CardContent>
                <Button variant="secondary" disabled={disabled} onClick={() => void legacy()}>
                  <Spinning when={busy === "legacy"}>Continue locally</Spinning>
                </Button>
              </CardContent>
            </Card>
          </div>
        </div>

        <p className="text-xs text-muted-foreground">
          You can reveal, back up, move or delete the selected folder later. Cloud and relay sync stay optional and separate from this local workspace.
        </p>
      </div>
    </div>
  );
}
