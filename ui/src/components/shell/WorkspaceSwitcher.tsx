import { Archive, Check, ChevronsUpDown, FolderOpen, FolderSearch, RotateCcw, Trash2, Unlink } from "lucide-react";
import { useState, type ReactNode } from "react";

import { apiBridge } from "../../lib/api";
import type { WorkspaceSummary } from "../../lib/types";
import { safeWorkspaceName } from "../../lib/workspaceName";
import { useAppStore } from "../../stores/appStore";
import { MiddleCutText } from "../common/MiddleCutText";
import { Button } from "../ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../ui/dialog";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../ui/dropdown";
import { Input, Label } from "../ui/input";

const backupExtension = "tessakbackup";
// Long enough to resist guessing; blanks around it do not count towards the length.
const minBackupPassword = 8;

type Pending =
  | { kind: "remove"; workspace: WorkspaceSummary }
  | { kind: "delete"; workspace: WorkspaceSummary }
  | { kind: "export"; destPath: string }
  | { kind: "restore"; backupPath: string; rootPath: string }
  | null;

function PathLine({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-md border bg-muted/40 px-3 py-2 text-sm">
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className="break-all font-mono text-xs">{value}</div>
    </div>
  );
}

// `switchOnly`: the vault screen's form, which offers only the move to another known workspace;
// what needs the open workspace stays with the unlocked shell.
export function WorkspaceSwitcher({ switchOnly = false }: { switchOnly?: boolean }) {
  const info = useAppStore((state) => state.workspaceInfo);
  const workspaces = useAppStore((state) => state.workspaces);
  const store = useAppStore.getState;
  const [pending, setPending] = useState<Pending>(null);
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);

  const active = workspaces.find((workspace) => workspace.active) ?? (info ? { id: info.id, name: info.name, rootPath: info.rootPath, active: true } : null);
  const several = workspaces.length > 1;

  const close = () => {
    setPending(null);
    setTyped("");
    setBusy(false);
  };

  const confirm = async (action: () => Promise<boolean>) => {
    setBusy(true);
    const ok = await action();
    setBusy(false);
    if (ok) close();
  };

  const openExisting = async () => {
    const path = await apiBridge.pickDirectory("Open Tessak workspace");
    if (path) await store().openWorkspace(path);
  };
  const exportBackup = async () => {
    if (!info) return;
    const name = `${safeWorkspaceName(info.name)}.${backupExtension}`;
    const destPath = await apiBridge.saveFile("Export encrypted workspace backup", name, [backupExtension]);
    if (destPath) setPending({ kind: "export", destPath });
  };
  const restoreBackup = async () => {
    const backupPath = await apiBridge.pickFile("Restore Tessak workspace backup", [backupExtension]);
    if (!backupPath) return;
    const rootPath = await apiBridge.pickDirectory("Choose empty restore folder");
    if (rootPath) setPending({ kind: "restore", backupPath, rootPath });
  };

  const passwordOk = typed.trim().length >= minBackupPassword;
  const backupPasswordField = (
    <div className="grid gap-2">
      <Label htmlFor="backup-password">Backup password</Label>
      <Input id="backup-password" type="password" value={typed} onChange={(event) => setTyped(event.target.value)} />
    </div>
  );
  let dialog: { title: string; description: string; body: ReactNode; confirmLabel: string; destructive?: boolean; enabled: boolean; run: () => Promise<boolean> } | null = null;
  if (pending?.kind === "remove") {
    const { workspace } = pending;
    dialog = {
      title: "Remove workspace from app?",
      description: "This removes only Tessak's shortcut to the workspace. The folder and files stay on disk.",
      body: <PathLine label={workspace.name} value={workspace.rootPath} />,
      confirmLabel: "Remove from app",
      destructive: true,
      enabled: true,
      run: () => store().removeWorkspaceFromApp(workspace.id),
    };
  } else if (pending?.kind === "delete") {
    const { workspace } = pending;
    dialog = {
      title: "Delete workspace folder?",
      description: "This permanently deletes the workspace folder from disk. Type the workspace name to confirm.",
      body: (
        <>
          <PathLine label={workspace.name} value={workspace.rootPath} />
          <Input aria-label="Workspace name" placeholder={workspace.name} value={typed} onChange={(event) => setTyped(event.target.value)} />
        </>
      ),
      confirmLabel: "Delete folder",
      destructive: true,
      enabled: typed === workspace.name,
      run: () => store().deleteWorkspaceFolder(workspace.id, typed),
    };
  } else if (pending?.kind === "export") {
    const { destPath } = pending;
    dialog = {
      title: "Export encrypted backup",
      description: "The backup contains workspace files and a SQLite snapshot encrypted with this password.",
      body: (
        <>
          <PathLine label="Destination" value={destPath} />
          {backupPasswordField}
        </>
      ),
      confirmLabel: "Export backup",
      enabled: passwordOk,
      run: () => store().exportWorkspaceBackup(destPath, typed),
    };
  } else if (pending?.kind === "restore") {
    const { backupPath, rootPath } = pending;
    dialog = {
      title: "Restore workspace backup",
      description: "Restore writes into the selected empty folder and opens it as a new workspace.",
      body: (
        <>
          <PathLine label="Backup" value={backupPath} />
          <PathLine label="Target folder" value={rootPath} />
          {backupPasswordField}
        </>
      ),
      confirmLabel: "Restore backup",
      enabled: passwordOk,
      run: () => store().importWorkspaceBackup(backupPath, rootPath, typed),
    };
  }

  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <button
            type="button"
            data-testid="workspace-switcher"
            className="flex h-8 items-center gap-2 rounded-md border bg-card/60 px-2.5 text-left hover:bg-accent"
          >
            <span className="flex flex-col leading-tight">
              <span className="max-w-[12rem] truncate text-xs font-medium">{info?.name ?? "Workspace"}</span>
              <span className="max-w-[12rem] truncate text-[10px] text-muted-foreground">{info?.statusLabel ?? "Resolving storage"}</span>
            </span>
            <ChevronsUpDown className="h-3.5 w-3.5 text-muted-foreground" />
          </button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" className="w-80">
          <DropdownMenuLabel>Workspaces</DropdownMenuLabel>
          {workspaces.length === 0 && <DropdownMenuItem disabled>No workspaces registered</DropdownMenuItem>}
          {workspaces.map((workspace) => (
            <DropdownMenuItem
              key={workspace.id}
              disabled={workspace.active}
              data-workspace-id={workspace.id}
              onSelect={() => void store().switchWorkspace(workspace.id)}
            >
              <span className="flex w-4 justify-center">{workspace.active && <Check />}</span>
              <span className="flex min-w-0 flex-col">
                <span className="truncate">{workspace.name}</span>
                <MiddleCutText text={workspace.rootPath} className="font-mono text-[10px] text-muted-foreground" />
              </span>
            </DropdownMenuItem>
          ))}
          {!switchOnly && (
            <>
              <DropdownMenuSeparator />
              <DropdownMenuItem disabled={!info?.rootPath} onSelect={() => info && void apiBridge.openPath(info.rootPath)}>
                <FolderSearch />
                Reveal active folder
              </DropdownMenuItem>
              <DropdownMenuItem onSelect={() => void openExisting()}>
                <FolderOpen />
                Open existing workspace
              </DropdownMenuItem>
              <DropdownMenuItem disabled={!info} onSelect={() => void exportBackup()}>
                <Archive />
                Export encrypted backup
              </DropdownMenuItem>
              <DropdownMenuItem onSelect={() => void restoreBackup()}>
                <RotateCcw />
                Restore from backup
              </DropdownMenuItem>
              <DropdownMenuSeparator />
              <DropdownMenuItem
                destructive
                disabled={!several || !active}
                onSelect={() => active && setPending({ kind: "remove", workspace: active })}
              >
                <Unlink />
                Remove active from app
              </DropdownMenuItem>
              <DropdownMenuItem
                destructive
                disabled={!info || info.storageKind === "local_app_data" || !several || !active}
                onSelect={() => active && setPending({ kind: "delete", workspace: active })}
              >
                <Trash2 />
                Delete active folder
              </DropdownMenuItem>
            </>
          )}
        </DropdownMenuContent>
      </DropdownMenu>

      <Dialog open={dialog !== null} onOpenChange={(open) => !open && close()}>
        {dialog && (
          <DialogContent data-testid={`workspace-dialog-${pending?.kind}`}>
            <DialogHeader>
              <DialogTitle>{dialog.title}</DialogTitle>
              <DialogDescription>{dialog.description}</DialogDescription>
            </DialogHeader>
            <div className="grid gap-3">{dialog.body}</div>
            <DialogFooter>
              <Button variant="outline" onClick={close}>
                Cancel
              </Button>
              <Button
                variant={dialog.destructive ? "destructive" : "default"}
                disabled={!dialog.enabled || busy}
                onClick={() => void confirm(dialog!.run)}
              >
                {dialog.confirmLabel}
              </Button>
            </DialogFooter>
          </DialogContent>
        )}
      </Dialog>
    </>
  );
}
