// The notebook sync: the relay it goes through (probed before it is saved), its status and a
// manual run. The relay's bearer token is a vault secret, never part of the settings object.
import { AlertTriangle, CheckCircle2, Loader2 } from "lucide-react";
import { useCallback, useEffect, useState } from "react";

import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { apiBridge } from "../lib/api";
import { errorText } from "../lib/describeError";
import type { AppSettings } from "../lib/settings";
import type { Secret } from "../lib/types";
import { cn } from "../lib/utils";
import { relayTokenSecretId, useAppStore } from "../stores/appStore";
import { SettingRow } from "./controls";
import { formatSyncDate, syncStateLabels } from "./sections";
import { incompatibleRelayText, relayCheckLine, syncRunToast, type NotebookSyncReport, type NotebookSyncStatus, type RelayCheck } from "./sync";

export function relayToken(secrets: Secret[]): string {
  return secrets.find((secret) => secret.id === relayTokenSecretId)?.value ?? "";
}

export function isRelayConfigured(sync: AppSettings["sync"], secrets: Secret[]): boolean {
  return sync.host === "self_hosted" && sync.relayUrl !== "" && relayToken(secrets) !== "";
}

function Figure({ label, value, highlight }: { label: string; value: string; highlight?: boolean }) {
  return (
    <div className="rounded-md border p-3">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p data-testid={`sync-figure-${label}`} className={cn("mt-1 text-lg font-semibold", highlight && "text-warning")}>
        {value}
      </p>
    </div>
  );
}

export function SyncSection() {
  const sync = useAppStore((state) => state.settings.sync);
  const secrets = useAppStore((state) => state.secrets);
  const configured = isRelayConfigured(sync, secrets);
  const [url, setUrl] = useState(sync.relayUrl);
  const [token, setToken] = useState(() => relayToken(secrets));
  const [check, setCheck] = useState<RelayCheck | null>(null);
  const [error, setError] = useState("");
  const [testing, setTesting] = useState(false);
  const [saving, setSaving] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [status, setStatus] = useState<NotebookSyncStatus | null>(null);
  const [report, setReport] = useState<NotebookSyncReport | null>(null);

  const loadStatus = useCallback(async () => {
    try {
      setStatus((await apiBridge.notebookSyncStatus()) as NotebookSyncStatus);
    } catch {
      // the figures keep their last value
    }
  }, []);

  useEffect(() => {
    void loadStatus();
  }, [loadStatus]);

  // The probe; answers the check when the relay may be used, else null with the error shown.
  const probe = async (target: string): Promise<RelayCheck | null> => {
    setCheck(null);
    setError("");
    try {
      const answer = await apiBridge.relayValidateConfig(target);
      setCheck(answer);
      if (!answer.compatible) {
        setError(incompatibleRelayText(answer));
        return null;
      }
      return answer;
    } catch (failure) {
      setError(errorText(failure));
      throw failure;
    }
  };

  const test = async () => {
    const target = url.trim();
    if (!target) return;
    setTesting(true);
    try {
      await probe(target);
    } catch {
      // shown inline
    } finally {
      setTesting(false);
    }
  };

  const save = async () => {
    const target = url.trim();
    if (!target) return;
    const store = useAppStore.getState();
    setSaving(true);
    try {
      let answer: RelayCheck | null;
      try {
        answer = await probe(target);
      } catch (failure) {
        store.toast({ title: "Could not reach relay", description: errorText(failure), variant: "error" });
        return;
      }
      if (!answer) return;
      const now = new Date().toISOString();
      const existing = store.secrets.find((secret) => secret.id === relayTokenSecretId);
      try {
        await store.upsertSecret({
          id: relayTokenSecretId,
          name: "Relay token",
          category: "token",
          value: token.trim(),
          notes: "",
          tags: ["sync"],
          createdAt: existing?.createdAt ?? now,
          updatedAt: now,
        });
      } catch {
        return; // the store has shown "Save failed"
      }
      if (!(await store.updateSettings({ sync: { host: "self_hosted", relayUrl: target } }))) return;
      store.toast({ title: "Relay saved", description: target, variant: "success" });
    } finally {
      setSaving(false);
    }
  };

  const disconnect = async () => {
    setCheck(null);
    setError("");
    if (await useAppStore.getState().updateSettings({ sync: { host: "off" } })) {
      useAppStore.getState().toast({ title: "Relay disconnected", variant: "default" });
    }
  };

  const runSync = async () => {
    if (!configured) return;
    const store = useAppStore.getState();
    setSyncing(true);
    try {
      const answer = await apiBridge.notebookSyncRun(sync.relayUrl, relayToken(store.secrets));
      setReport(answer);
      await loadStatus();
      store.toast(syncRunToast(answer));
    } catch (failure) {
      store.toast({ title: "Sync failed", description: errorText(failure), variant: "error" });
    } finally {
      setSyncing(false);
    }
  };

  const conflicts = report?.conflicts?.length ?? 0;

  return (
    <div className="flex flex-col">
      <SettingRow label="Sync host" hint="Where encrypted Notebook objects are stored.">
        <Badge data-testid="sync-host-badge" variant={configured ? "success" : "secondary"}>
          {configured ? "Self-hosted relay" : "Not configured"}
        </Badge>
      </SettingRow>
      <div className="grid grid-cols-2 gap-3 py-4 md:grid-cols-4">
        <Figure label="Last sync" value={formatSyncDate(status?.lastSyncedAt)} />
        <Figure label="Pending local" value={status ? String(status.pendingLocalChanges) : "—"} />
        <Figure label="Applied (last run)" value={report ? String(report.appliedNotes) : "—"} />
        <Figure label="Conflicts (last run)" value={report ? String(conflicts) : "—"} highlight={conflicts > 0} />
      </div>
      {report && (
        <div data-testid="sync-report" className="flex flex-col gap-1 rounded-md border p-3 text-sm">
          <p className="flex items-center gap-2 font-medium">
            {report.state === "idle" ? <CheckCircle2 className="h-4 w-4 text-success" /> : <AlertTriangle className="h-4 w-4 text-warning" />}
            {syncStateLabels[report.state] ?? report.state}
          </p>
          <p className="text-muted-foreground">
            {`${report.pushedChanges} pushed · ${report.pulledChanges} pulled · ${report.appliedNotes} applied`}
            {report.message ? ` · ${report.message}` : ""}
          </p>
          {conflicts > 0 && (
            <ul className="list-disc pl-5 font-mono text-xs">
              {report.conflicts.slice(0, 5).map((path) => (
                <li key={path}>{path}</li>
              ))}
            </ul>
          )}
        </div>
      )}
      <div className="flex gap-2 py-4">
        <Button disabled={!configured || syncing} onClick={runSync}>
          {syncing && <Loader2 className="animate-spin" />}
          Sync now
        </Button>
        <Button variant="outline" onClick={() => void loadStatus()}>
          Refresh status
        </Button>
      </div>
      <div className="flex flex-col gap-3 border-t border-border/60 py-4">
        <div>
          <p className="text-sm font-medium">Self-hosted relay</p>
          <p className="mt-1 text-xs text-muted-foreground">Point Tessak at a relay you control. The URL is checked for reachability and protocol compatibility before it is saved.</p>
        </div>
        <Input
          aria-label="Relay URL"
          placeholder="https://relay.example.com"
          value={url}
          onChange={(event) => {
            setUrl(event.target.value);
            setCheck(null);
            setError("");
          }}
        />
        <Input aria-label="Relay token" type="password" placeholder="Bearer token" value={token} onChange={(event) => setToken(event.target.value)} />
        {check && (
          <p data-testid="relay-check" className={cn("text-sm", check.compatible ? "text-success" : "text-warning")}>
            {relayCheckLine(check)}
          </p>
        )}
        {error && (
          <p data-testid="relay-error" className="text-sm text-destructive">
            {error}
          </p>
        )}
        <div className="flex gap-2">
          <Button variant="outline" disabled={url.trim() === "" || testing} onClick={test}>
            {testing && <Loader2 className="animate-spin" />}
            Test connection
          </Button>
          <Button disabled={url.trim() === "" || saving} onClick={save}>
            {saving && <Loader2 className="animate-spin" />}
            Save relay
          </Button>
          {configured && (
            <Button variant="outline" onClick={disconnect}>
              Disconnect
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}
