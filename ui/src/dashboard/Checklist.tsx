// "Get started": four steps to a first runbook, remembered per workspace.
import { Check, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";

import { Button } from "../components/ui/button";
import { Card } from "../components/ui/card";
import { apiBridge } from "../lib/api";
import { isDesktopShell } from "../lib/bridge";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { hasOwnRunbook, readChecklist, writeChecklist, type OnboardingChecklist } from "./checklist";

interface Step {
  key: string;
  label: string;
  hint: string;
  done: boolean;
  action?: { label: string; to: string };
}

export function Checklist() {
  const navigate = useNavigate();
  const workspaceId = useAppStore((state) => state.workspaceInfo?.id);
  const hasWorkspace = useAppStore((state) => state.workspaceInfo !== null);
  const serverCount = useAppStore((state) => state.servers.length);
  const sessions = useAppStore((state) => state.sessions);
  const notesFolderPath = useAppStore((state) => state.settings.notes.vaultPath);
  const runbookFolder = useAppStore((state) => state.settings.autoDoc.vaultFolder);
  const [checklist, setChecklist] = useState<OnboardingChecklist>(() => readChecklist(workspaceId));

  useEffect(() => setChecklist(readChecklist(workspaceId)), [workspaceId]);

  const change = (partial: Partial<OnboardingChecklist>) =>
    setChecklist((current) => {
      const next = { ...current, ...partial };
      writeChecklist(workspaceId, next);
      return next;
    });

  const remoteOpen = sessions.some((session) => session.kind !== "local");
  useEffect(() => {
    if (remoteOpen && !checklist.terminalOpened) change({ terminalOpened: true });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [remoteOpen, checklist.terminalOpened]);

  useEffect(() => {
    if (checklist.runbookCreated || !isDesktopShell) return;
    let current = true;
    (async () => {
      try {
        const root = await apiBridge.notesRoot(notesFolderPath || null);
        const tree = await apiBridge.notesTree(root);
        if (current && hasOwnRunbook(tree ?? [], runbookFolder)) change({ runbookCreated: true });
      } catch {
        // the step stays open; nothing to report
      }
    })();
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sessions.length, serverCount, notesFolderPath, runbookFolder, checklist.runbookCreated]);

  if (checklist.dismissed) return null;

  const steps: Step[] = [
    { key: "workspace", label: "Create a local workspace", hint: "Your data lives in a local workspace you control.", done: hasWorkspace || !isDesktopShell },
    { key: "server", label: "Add a server", hint: "Connect over SSH — or load the demo server to explore first.", done: serverCount > 0, action: { label: "Add a server", to: "/infrastructure" } },
    { key: "terminal", label: "Open a terminal session", hint: "Connect and run a few commands.", done: checklist.terminalOpened, action: { label: "Open terminal", to: "/terminal" } },
    { key: "runbook", label: "Record a session → generate a runbook", hint: "Redact secrets, preview what's sent, and save your first runbook.", done: checklist.runbookCreated, action: { label: "Open terminal", to: "/terminal" } },
  ];
  const done = steps.filter((step) => step.done).length;
  const allDone = done === steps.length;

  return (
    <Card data-testid="checklist" className="relative p-5">
      <Button variant="ghost" size="icon-sm" aria-label="Dismiss onboarding" className="absolute right-3 top-3" onClick={() => change({ dismissed: true })}>
        <X />
      </Button>
      {allDone ? (
        <div className="flex flex-wrap items-center justify-between gap-3 pr-10">
          <div>
            <h2 className="font-semibold">You're all set</h2>
            <p className="text-sm text-muted-foreground">Your first runbook is captured — Tessak will remember it the next time this incident comes around.</p>
          </div>
          <Button variant="outline" onClick={() => change({ dismissed: true })}>
            Dismiss
          </Button>
        </div>
      ) : (
        <>
          <div className="flex items-center gap-3 pr-10">
            <h2 className="font-semibold">Get started</h2>
            <span data-testid="checklist-progress" className="text-sm text-muted-foreground">
              {done}/{steps.length}
            </span>
          </div>
          <p className="text-sm text-muted-foreground">A few steps to your first runbook (about 10–15 minutes).</p>
          <ul className="mt-3 flex flex-col gap-2">
            {steps.map((step) => (
              <li key={step.key} data-testid={`checklist-${step.key}`} data-done={step.done} className="flex items-center gap-3">
                <span className={cn("flex h-5 w-5 items-center justify-center rounded-full border", step.done && "border-success bg-success text-background")}>
                  {step.done && <Check className="h-3 w-3" />}
                </span>
                <div className="min-w-0 flex-1">
                  <p className={cn("text-sm", step.done && "text-muted-foreground line-through")}>{step.label}</p>
                  {!step.done && <p className="text-xs text-muted-foreground">{step.hint}</p>}
                </div>
                {!step.done && step.action && (
                  <Button size="sm" variant="outline" onClick={() => navigate(step.action!.to)}>
                    {step.action.label}
                  </Button>
                )}
              </li>
            ))}
          </ul>
        </>
      )}
    </Card>
  );
}

