import { Loader2, Lock } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";

import logo from "../assets/logo.png";
import { WorkspaceSwitcher } from "../components/shell/WorkspaceSwitcher";
import { Button } from "../components/ui/button";
import { Input, Label } from "../components/ui/input";
import { useFocusTrap } from "../hooks/useFocusTrap";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";

export const tagline = "The workbench for people who run infrastructure";
const minimumBusyMs = 500;

const nextFrame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

export function VaultScreen({ overlay = false }: { overlay?: boolean }) {
  const vaultExists = useAppStore((state) => state.vaultExists);
  const create = !vaultExists;
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The screen keeps the keyboard, from the password field on: over the shell, Tab goes round its
  // own controls and never reaches what it hides. Unlocking leaves the keyboard to the page shown.
  const screenRef = useRef<HTMLDivElement>(null);
  useFocusTrap(screenRef, true, false);
  // The password asked for is this workspace's; its name, and the others the user knows, come
  // before the vault opens, so a workspace whose password is unknown is never a dead end.
  useEffect(() => {
    const store = useAppStore.getState();
    void store.refreshWorkspaceInfo();
    void store.refreshWorkspaces();
  }, []);

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (busy) return;
    setError(null);
    if (password.length < 4) {
      setError("Master password must be at least 4 characters.");
      return;
    }
    if (create && confirmation !== password) {
      setError("Passwords do not match.");
      return;
    }
    setBusy(true);
    // The key derivation blocks the back end; let the busy state paint first.
    await nextFrame();
    await nextFrame();
    const store = useAppStore.getState();
    try {
      if (create) {
        const [created] = await Promise.all([store.initVault(password), sleep(minimumBusyMs)]);
        if (created) store.toast({ title: "Vault created", description: "Your encrypted vault is ready.", variant: "success" });
      } else {
        const [unlocked] = await Promise.all([store.unlock(password), sleep(minimumBusyMs)]);
        if (!unlocked) setError("Incorrect master password.");
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <div
      ref={screenRef}
      data-testid={overlay ? "vault-overlay" : "vault-screen"}
      className={cn("flex h-full items-center justify-center p-6", overlay && "fixed inset-0 z-[60] bg-background/95 backdrop-blur-md")}
    >
      <form onSubmit={submit} className="flex w-full max-w-sm flex-col items-center gap-5 animate-fade-in">
        <img src={logo} alt="" width={64} height={64} className="rounded-2xl shadow-lg" />
        <div className="text-center">
          <h1 className="text-2xl font-semibold tracking-tight">Tessak</h1>
          <p className="mt-1 text-sm text-muted-foreground">{tagline}</p>
        </div>
        <div className="flex items-center gap-2 text-xs text-muted-foreground" data-testid="vault-workspace">
          Workspace
          <WorkspaceSwitcher switchOnly />
        </div>
        <p className="flex items-center gap-2 text-sm font-medium">
          <Lock className="h-4 w-4 text-primary" />
          {create ? "Create your master password" : "Unlock your vault"}
        </p>
        <div className="grid w-full gap-2">
          <Label htmlFor="master-password">Master password</Label>
          <Input
            id="master-password"
            data-autofocus
            type="password"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
        </div>
        {create && (
          <div className="grid w-full gap-2">
            <Label htmlFor="master-confirm">Confirm master password</Label>
            <Input id="master-confirm" type="password" value={confirmation} onChange={(event) => setConfirmation(event.target.value)} />
          </div>
        )}
        {error && (
          <p role="alert" data-testid="vault-error" className="w-full text-sm text-destructive">
            {error}
          </p>
        )}
        <Button type="submit" className="w-full" disabled={busy}>
          {busy ? (
            <>
              <Loader2 className="animate-spin" />
              Deriving key…
            </>
          ) : create ? (
            "Create vault"
          ) : (
            "Unlock"
          )}
        </Button>
        <p className="text-center text-xs text-muted-foreground">
          Encrypted with Argon2id + AES-256-GCM · your vault never leaves this device
        </p>
      </form>
    </div>
  );
}
