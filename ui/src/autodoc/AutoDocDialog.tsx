import { Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";

import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../components/ui/dialog";
import { isProfileConfigured, profileById } from "../lib/profiles";
import { useProfileChoice } from "../hooks/useProfileChoice";
import type { DocStep, TerminalSession } from "../lib/types";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { useRecordingStore, type RecordingMode } from "../stores/recordingStore";
import { profileLabel } from "../assistant/AssistantPanel";
import { defaultRunbookName } from "./names";
import { RunbookOptionsFields, type RunbookSize } from "./RunbookOptionsFields";
import { RunbookQualityCard } from "./RunbookQualityCard";
import { SendPreviewDialog } from "./SendPreviewDialog";
import { StepPicker } from "./StepPicker";
import type { RunbookLanguage } from "./timeline";
import { useRunbookGeneration, type RunbookRequest } from "./useRunbookGeneration";
import { useStepSelection } from "./useStepSelection";
import { chooseView, languageLabels, sizeLabels, stopNotices } from "./view";

export { liveDelayMs } from "./useRunbookGeneration";
export const streamedTail = 2000;

export interface AutoDocDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  session: TerminalSession | null;
  manualSteps?: DocStep[];
  onStartManualSelect: () => void;
  onClearManualSteps: () => void;
  // Where the keyboard goes when the dialog closes, instead of where it was before it opened.
  onCloseAutoFocus?: (event: Event) => void;
}

const noManualSteps: DocStep[] = [];

export function AutoDocDialog(props: AutoDocDialogProps) {
  const { open, onOpenChange, session, manualSteps = noManualSteps, onStartManualSelect, onClearManualSteps, onCloseAutoFocus } = props;
  const autoDoc = useAppStore((state) => state.settings.autoDoc);
  const recording = useRecordingStore((state) => state.recording);
  const storeSessionId = useRecordingStore((state) => state.sessionId);
  const storeSteps = useRecordingStore((state) => state.steps);
  const storeCurrent = useRecordingStore((state) => state.current);
  const storeMode = useRecordingStore((state) => state.mode);
  const stopReason = useRecordingStore((state) => state.stopReason);
  const navigate = useNavigate();

  const [mode, setMode] = useState<RecordingMode>(autoDoc.defaultMode);
  const [name, setName] = useState("");
  const [language, setLanguage] = useState<RunbookLanguage>("english");
  const [size, setSize] = useState<RunbookSize>(autoDoc.defaultSize);
  const [profileId, setProfileId] = useProfileChoice(autoDoc);
  const [manualView, setManualView] = useState<"setup" | "commands">("setup");
  const [pending, setPending] = useState<RunbookRequest | null>(null);

  const here = session !== null && storeSessionId === session.id;
  const recordingHere = recording && here;
  const hasManual = manualSteps.length > 0;

  const { shownSteps, selected, setSelected, selectedCount, forget } = useStepSelection({
    manualSteps,
    recorded: here ? { steps: storeSteps, current: storeCurrent } : null,
  });

  // Live mode: a quiet moment after each new step regenerates the same note.
  const stepCount = storeSteps.length + (storeCurrent ? 1 : 0);
  const liveHere = recordingHere && storeMode === "live";
  const { busy, savedPath, error, streamed, quality, clearRun, takeKeepSaved, prepare, generate } = useRunbookGeneration({
    open,
    session,
    manualSteps,
    onClearManualSteps,
    choice: { selected, profileId, name, language, size, mode },
    live: { active: liveHere, stepCount },
    forgetSelection: forget,
  });

  // Each opening (and each change of what it depends on) starts from the settings' defaults.
  useEffect(() => {
    if (!open) return;
    setMode(autoDoc.defaultMode);
    setManualView(hasManual ? "commands" : "setup");
    if (!recording) {
      if (takeKeepSaved()) return;
      setSize(autoDoc.defaultSize);
      clearRun();
    }
  }, [open, autoDoc.defaultMode, autoDoc.defaultSize, recording, hasManual, clearRun, takeKeepSaved]);

  useEffect(() => {
    if (open && session && !recording) setName(defaultRunbookName(session));
  }, [open, session?.id, recording]); // eslint-disable-line react-hooks/exhaustive-deps

  const profile = profileById(autoDoc, profileId);
  const profileReady = isProfileConfigured(profile);

  // An ended session has nothing left to record: it counts as no session.
  const recordable = session !== null && session.status !== "ended";
  const startRecording = () => {
    if (!session || !recordable) return;
    const title = `${session.title} — ${new Date().toLocaleString()}`;
    if (name.trim() === "") setName(defaultRunbookName(session));
    clearRun();
    forget();
    setManualView("setup");
    onClearManualSteps();
    useRecordingStore.getState().start(session.id, title, session.kind, mode);
  };

  const newRecording = () => {
    if (session) setName(defaultRunbookName(session));
    clearRun();
    forget();
    setManualView("setup");
    onClearManualSteps();
    useRecordingStore.getState().reset();
  };

  const askPreview = () => {
    const request = prepare();
    if (request) setPending({ transcript: request.transcript, profile: request.profile });
  };

  const chooseMode = (next: RecordingMode) => {
    setMode(next);
    if (next !== useAppStore.getState().settings.autoDoc.defaultMode) void useAppStore.getState().updateSettings({ autoDoc: { defaultMode: next } });
  };

  const view = chooseView({
    recordingHere,
    stoppedHereWithSteps: !recording && here && storeSteps.length > 0,
    manualStepCount: manualSteps.length,
    saved: savedPath !== null,
    manualView,
  });
  const close = () => onOpenChange(false);

  const fields = (
    <RunbookOptionsFields name={name} onNameChange={setName} language={language} onLanguageChange={setLanguage} size={size} onSizeChange={setSize} />
  );
  const generateButton = (
    <Button disabled={busy || !profileReady || selectedCount === 0} onClick={askPreview}>
      {busy ? "Generating…" : "Generate Runbook"}
    </Button>
  );

  return (
    <>
      <Dialog open={open} onOpenChange={onOpenChange}>
        <DialogContent className="max-w-2xl" data-testid="autodoc-dialog" onCloseAutoFocus={onCloseAutoFocus}>
          <DialogHeader>
            <DialogTitle>Auto-Documentation</DialogTitle>
            <DialogDescription>Records the session's commands and output, then turns them into a Runbook in your Notes vault.</DialogDescription>
          </DialogHeader>
          {!profileReady && (
            <div className="rounded-md border border-warning/40 bg-warning/10 p-2 text-xs text-warning">
              {profile?.provider === "openai_compatible"
                ? "This model profile isn't configured. Open Settings → AI & Runbooks and set the model and base URL."
                : "This model profile isn't configured. Open Settings → AI & Runbooks and add an API key."}
            </div>
          )}
          <div data-testid={`autodoc-view-${view}`} className="grid grid-cols-[minmax(0,1fr)] gap-3">
            {view === "setup" && (
              <>
                {fields}
                {autoDoc.profiles.length > 1 && (
                  <label className="grid gap-1 text-sm">
                    <span className="text-xs font-medium">Model</span>
                    <select className="h-9 rounded-md border border-input bg-transparent px-2" value={profileId} onChange={(event) => setProfileId(event.target.value)}>
                      {autoDoc.profiles.map((entry) => (
                        <option key={entry.id} value={entry.id}>
                          {profileLabel(entry)}
                        </option>
                      ))}
                    </select>
                  </label>
                )}
                <div className="grid grid-cols-2 gap-2">
                  {(
                    [
                      ["buffered", "Buffered", "Collects steps until you press Stop, then makes a single AI request. Cheap and predictable."],
                      ["live", "Live", "The document is updated as the session goes, after every command."],
                    ] as const
                  ).map(([value, label, description]) => (
                    <button
                      key={value}
                      type="button"
                      aria-pressed={mode === value}
                      className={cn("rounded-md border p-3 text-left text-xs", mode === value ? "border-primary bg-primary/10" : "border-border")}
                      onClick={() => chooseMode(value)}
                    >
                      <div className="text-sm font-medium">{label}</div>
                      <div className="text-muted-foreground">{description}</div>
                    </button>
                  ))}
                </div>
                <div className="flex justify-between gap-2">
                  <Button
                    variant="outline"
                    onClick={() => {
                      close();
                      onStartManualSelect();
                    }}
                  >
                    Select existing commands
                  </Button>
                  <Button disabled={!recordable || !profileReady} onClick={startRecording}>
                    Start recording
                  </Button>
                </div>
              </>
            )}
            {view === "manual-setup" && (
              <>
                <div className="flex justify-between text-sm font-medium">
                  <span>Runbook settings</span>
                  <span className="text-xs text-muted-foreground">Step 1 of 2</span>
                </div>
                {fields}
                <div className="flex items-center justify-between rounded-md border border-border p-3 text-sm">
                  <div>
                    <div className="font-medium">Existing commands</div>
                    <div className="text-xs text-muted-foreground">{`${manualSteps.length} selected for this Runbook`}</div>
                  </div>
                  <Button size="sm" variant="outline" onClick={() => setManualView("commands")}>
                    Review commands
                  </Button>
                </div>
                <Button
                  variant="ghost"
                  onClick={() => {
                    close();
                    onStartManualSelect();
                  }}
                >
                  Back to terminal selection
                </Button>
              </>
            )}
            {view === "recording" && (
              <>
                <div className="flex items-center gap-2 text-sm font-medium">
                  {busy && <Loader2 className="h-4 w-4 animate-spin" />}
                  Recording is running
                </div>
                <p className="text-xs text-muted-foreground">You can close this panel and keep recording. Use Stop recording to finish the capture.</p>
                <p className="text-xs" data-testid="recording-summary">
                  {`${storeMode === "live" ? "Live" : "Buffered"} · steps: ${stepCount} · selected: ${selectedCount}`}
                </p>
                {shownSteps.length > 0 && <StepPicker steps={shownSteps} selected={selected} onChange={setSelected} />}
                {storeMode === "live" && streamed !== "" && (
                  <pre data-testid="streamed-text" className="max-h-48 overflow-y-auto whitespace-pre-wrap rounded-md bg-muted p-2 text-xs">
                    {streamed.slice(-streamedTail)}
                  </pre>
                )}
                <div className="flex justify-end gap-2">
                  <Button variant="ghost" onClick={close}>
                    Continue recording
                  </Button>
                  <Button variant="destructive" onClick={() => useRecordingStore.getState().stop("manual")}>
                    Stop recording
                  </Button>
                </div>
              </>
            )}
            {view === "choose-commands" && (
              <>
                <div className="flex justify-between text-sm font-medium">
                  <span>Choose commands</span>
                  <span className="text-xs text-muted-foreground">Step 2 of 2</span>
                </div>
                <div className="flex items-center justify-between rounded-md border border-border p-2 text-xs">
                  <span>{`${name.trim() || "Untitled Runbook"} · ${languageLabels[language]} · ${sizeLabels[size]}`}</span>
                  <Button size="sm" variant="ghost" onClick={() => setManualView("setup")}>
                    Settings
                  </Button>
                </div>
                <StepPicker steps={manualSteps} selected={selected} onChange={setSelected} />
                <div className="flex justify-between gap-2">
                  <Button
                    variant="ghost"
                    onClick={() => {
                      close();
                      onStartManualSelect();
                    }}
                  >
                    Change selection
                  </Button>
                  {generateButton}
                </div>
              </>
            )}
            {view === "stopped" && (
              <>
                {stopReason && stopReason !== "manual" && (
                  <div data-testid="stop-notice" className="rounded-md border border-warning/40 bg-warning/10 p-2 text-xs text-warning">
                    {stopNotices[stopReason]}
                  </div>
                )}
                {fields}
                <StepPicker steps={shownSteps} selected={selected} onChange={setSelected} />
                <p className="text-xs text-muted-foreground">{`Captured steps: ${storeSteps.length}. Selected for the Runbook: ${selectedCount}.`}</p>
                <div className="flex justify-end gap-2">
                  <Button variant="ghost" onClick={close}>
                    Continue in terminal
                  </Button>
                  {generateButton}
                </div>
              </>
            )}
            {view === "saved" && (
              <>
                <p className="text-sm font-medium">Runbook saved to your Notes vault.</p>
                {quality && <RunbookQualityCard report={quality} />}
                <div className="flex justify-end gap-2">
                  <Button
                    variant="outline"
                    onClick={() => {
                      close();
                      navigate("/notes");
                    }}
                  >
                    Open in Notes
                  </Button>
                  <Button onClick={newRecording}>New recording</Button>
                </div>
              </>
            )}
          </div>
          {error && (
            <p data-testid="autodoc-error" className="text-xs text-destructive">
              {error}
            </p>
          )}
        </DialogContent>
      </Dialog>
      <SendPreviewDialog
        open={pending !== null}
        onOpenChange={(next) => {
          if (!next) setPending(null);
        }}
        transcript={pending?.transcript ?? null}
        profile={pending?.profile ?? null}
        onConfirm={() => {
          const request = pending;
          setPending(null);
          if (request) void generate(false, request);
        }}
      />
    </>
  );
}
