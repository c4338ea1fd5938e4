import { AlertOctagon, Download, Sparkles, X } from "lucide-react";
import { useEffect, useState } from "react";

import { apiBridge } from "../../lib/api";
import { readStored, storageKeys, writeStored } from "../../lib/storage";
import type { CrashReport, UpdateInfo } from "../../lib/types";
import { appVersion, issuesUrl } from "../../lib/version";
import { useAppStore } from "../../stores/appStore";
import { Button } from "../ui/button";

// Checked once per mount of the shell; a failed check shows nothing.
export function UpdateNotice() {
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const [dismissed, setDismissed] = useState<string | null>(() => readStored(storageKeys.updateDismissed));

  useEffect(() => {
    let live = true;
    apiBridge.checkForUpdate().then(
      (info) => live && setUpdate(info),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  if (!update?.updateAvailable || dismissed === update.latestVersion) return null;
  const dismiss = () => {
    const version = update.latestVersion ?? "";
    writeStored(storageKeys.updateDismissed, version);
    setDismissed(version);
  };
  return (
    <div data-testid="update-notice" className="flex items-center gap-3 border-b border-primary/30 bg-primary/10 px-4 py-2 text-sm">
      <Sparkles className="h-4 w-4 text-primary" />
      <span className="flex-1">
        Tessak {update.latestVersion} is available{update.currentVersion ? ` — you have ${update.currentVersion}.` : "."}
      </span>
      <Button size="sm" variant="outline" onClick={() => apiBridge.openPath(update.url)}>
        <Download />
        Download
      </Button>
      <Button size="icon-sm" variant="ghost" aria-label="Dismiss update notice" onClick={dismiss}>
        <X />
      </Button>
    </div>
  );
}

export function crashReportText(report: CrashReport): string {
  return [
    `Tessak ${report.version} on ${report.os}`,
    `When: ${report.at}`,
    `Where: ${report.location}`,
    `Panic: ${report.message}`,
  ].join("\n");
}

export function crashIssueUrl(report: CrashReport, base: string = issuesUrl): string {
  const title = `Crash: ${report.message.slice(0, 80)}`;
  const body = `${crashReportText(report)}\n\nWhat I was doing when it happened:\n\n`;
  return `${base}?title=${encodeURIComponent(title)}&body=${encodeURIComponent(body)}`;
}

export function CrashNotice() {
  const [report, setReport] = useState<CrashReport | null>(null);
  const toast = useAppStore((state) => state.toast);

  useEffect(() => {
    let live = true;
    apiBridge.crashLastReport().then(
      (found) => live && setReport(found),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  if (!report) return null;
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(crashReportText(report));
      toast({ title: "Crash report copied", variant: "success" });
    } catch (error) {
      toast({ title: "Could not copy", description: String(error), variant: "error" });
    }
  };
  const dismiss = () => {
    setReport(null);
    apiBridge.crashDismiss().catch(() => {});
  };
  return (
    <div data-testid="crash-notice" className="flex items-center gap-3 border-b border-destructive/30 bg-destructive/10 px-4 py-2 text-sm">
      <AlertOctagon className="h-4 w-4 text-destructive" />
      <span className="flex-1">Tessak crashed last time ({report.message}). The report stays on this machine.</span>
      <Button size="sm" variant="outline" onClick={copy}>
        Copy report
      </Button>
      <Button size="sm" variant="outline" onClick={() => apiBridge.openPath(crashIssueUrl(report))}>
        Report on GitHub
      </Button>
      <Button size="icon-sm" variant="ghost" aria-label="Dismiss crash notice" onClick={dismiss}>
        <X />
      </Button>
    </div>
  );
}

// Opens by itself once after an update: only when another version was seen before, never on
// the very first start.
export function useWhatsNewOnUpdate() {
  const setOpen = useAppStore((state) => state.setWhatsNewOpen);
  useEffect(() => {
    let seen: string | null;
    try {
      seen = window.localStorage.getItem(storageKeys.changelogLastSeen);
    } catch {
      return;
    }
    if (seen === appVersion) return;
    try {
      window.localStorage.setItem(storageKeys.changelogLastSeen, appVersion);
    } catch {
      // shown again next time; harmless
    }
    if (seen !== null) setOpen(true);
  }, [setOpen]);
}

