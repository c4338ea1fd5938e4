import { useEffect, useState } from "react";

import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../components/ui/dialog";
import { apiBridge } from "../lib/api";
import type { ModelProfile } from "../lib/settings";
import { endpointText, isLocalProfile, redactionChip, summaryLine } from "./preview";
import type { RedactionPreview, Transcript } from "./transcript";

export interface SendPreviewDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  transcript: Transcript | null;
  profile: ModelProfile | null;
  onConfirm: () => void;
}

export function SendPreviewDialog({ open, onOpenChange, transcript, profile, onConfirm }: SendPreviewDialogProps) {
  // The answer is kept with the transcript it belongs to, so that a new transcript never shows
  // (or lets the user confirm) the preview of an earlier one.
  const [result, setResult] = useState<{ transcript: Transcript; preview: RedactionPreview | null } | null>(null);

  useEffect(() => {
    if (!open || !transcript) return;
    let current = true;
    apiBridge
      .docgenRedactionPreview(transcript)
      .then((answer) => {
        if (current) setResult({ transcript, preview: answer as RedactionPreview });
      })
      .catch(() => {
        // the preview is a help; without it the transcript can still be sent
        if (current) setResult({ transcript, preview: null });
      });
    return () => {
      current = false;
    };
  }, [open, transcript]);

  const preparing = open && transcript !== null && result?.transcript !== transcript;
  const preview = !preparing && result?.transcript === transcript ? result.preview : null;
  const count = preview ? preview.steps.length : (transcript?.steps.length ?? 0);
  const steps = preview?.steps ?? [];
  const redactions = preview?.redactions ?? [];
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl" data-testid="send-preview">
        <DialogHeader>
          <DialogTitle>Review what will be sent</DialogTitle>
          <DialogDescription>This is the exact transcript that will leave your machine. Nothing is sent until you confirm.</DialogDescription>
        </DialogHeader>
        {preparing && <p className="text-xs text-muted-foreground">Preparing preview…</p>}
        <div className="text-sm">
          <div className="font-medium">{summaryLine(count, profile)}</div>
          <div className="text-xs text-muted-foreground">
            {`Endpoint: ${endpointText(profile)}`}
            {isLocalProfile(profile) && <span className="ml-2 text-success">local — leaves your machine: no</span>}
          </div>
        </div>
        <div className="rounded-md border border-border p-3 text-xs" data-testid="redaction-box">
          {!transcript?.redact ? (
            "Redaction is off — the transcript is sent as-is. You can enable redaction in Settings → AI & Runbooks."
          ) : redactions.length > 0 ? (
            <div className="flex flex-wrap items-center gap-1">
              <span>Redacted before sending:</span>
              {redactions.map((entry) => (
                <span key={entry.kind} className="rounded-full bg-muted px-2 py-0.5" data-testid="redaction-chip">
                  {redactionChip(entry)}
                </span>
              ))}
            </div>
          ) : (
            "Redaction is on. No secrets were detected in this transcript."
          )}
        </div>
        <div className="rounded-md border border-border">
          <div className="border-b border-border px-3 py-1.5 text-xs font-medium">{`Final transcript (${count} ${count === 1 ? "step" : "steps"})`}</div>
          <div className="max-h-72 space-y-2 overflow-y-auto p-3 font-mono text-xs" data-testid="preview-steps">
            {steps.map((step, index) => (
              <div key={index}>
                <div>{`$ ${step.command.trim() || "(empty command)"}`}</div>
                {step.output.trim() !== "" && <pre className="whitespace-pre-wrap text-muted-foreground">{step.output.trim()}</pre>}
              </div>
            ))}
          </div>
        </div>
        <DialogFooter>
          <Button variant="ghost" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button
            disabled={preparing || count === 0}
            onClick={() => {
              onOpenChange(false);
              onConfirm();
            }}
          >
            Send & generate
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
