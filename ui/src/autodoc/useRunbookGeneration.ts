// Generating the runbook: the request built from the picked steps and options, one run at a
// time (a live step arriving during a run asks for one more), the streamed text, the note it is
// written to and its quality, and live mode's regeneration after a quiet moment.
import { useCallback, useEffect, useRef, useState } from "react";

import { estimateTextTokens } from "../assistant/request";
import { apiBridge } from "../lib/api";
import { isDesktopShell, listenEvent } from "../lib/bridge";
import { describeError } from "../lib/describeError";
import { isProfileConfigured, profileById, toProviderConfig } from "../lib/profiles";
import type { ModelProfile } from "../lib/settings";
import type { DocStep, TerminalSession } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { finalizedSteps, useRecordingStore, type RecordingMode } from "../stores/recordingStore";
import { useTokenUsageStore } from "../stores/tokenUsageStore";
import { runbookFileName, stepKey } from "./names";
import type { RunbookSize } from "./RunbookOptionsFields";
import type { QualityReport } from "./RunbookQualityCard";
import { findRunbookFolder } from "./runbookFolder";
import { estimateDocgenInputTokens, runbookDocument, timelineTable, type RunbookLanguage } from "./timeline";
import { stepsAsSent, type Transcript } from "./transcript";

export const liveDelayMs = 1500;

export interface RunbookRequest {
  transcript: Transcript;
  profile: ModelProfile;
}

export interface RunbookGenerationInput {
  open: boolean;
  session: TerminalSession | null;
  manualSteps: DocStep[];
  onClearManualSteps: () => void;
  // What the user chose in the dialog.
  choice: { selected: ReadonlySet<string>; profileId: string; name: string; language: RunbookLanguage; size: RunbookSize; mode: RecordingMode };
  // Live mode's trigger: the recording is this session's, in live mode, with this many steps.
  live: { active: boolean; stepCount: number };
  forgetSelection: () => void;
}

export function useRunbookGeneration({ open, session, manualSteps, onClearManualSteps, choice, live, forgetSelection }: RunbookGenerationInput) {
  const [busy, setBusy] = useState(false);
  const [savedPath, setSavedPath] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [streamed, setStreamed] = useState("");
  const [quality, setQuality] = useState<QualityReport | null>(null);

  const notePath = useRef<string | null>(null);
  const accumulated = useRef("");
  const running = useRef(false);
  const runAgain = useRef(false);
  // A generation from ticked commands clears them once the note is saved; that change must not
  // wipe the saved view it has just produced.
  const keepSavedOnce = useRef(false);
  const hasManual = manualSteps.length > 0;

  const clearRun = useCallback(() => {
    setSavedPath(null);
    setError(null);
    setStreamed("");
    accumulated.current = "";
    notePath.current = null;
  }, []);

  // Whether the reset of the next opening is skipped, once, to keep the view just saved.
  const takeKeepSaved = useCallback(() => {
    if (!keepSavedOnce.current) return false;
    keepSavedOnce.current = false;
    return true;
  }, []);

  useEffect(() => {
    if (!isDesktopShell) return;
    let gone = false;
    let unlisten: (() => void) | null = null;
    listenEvent<{ text: string }>("docgen://chunk", (payload) => {
      accumulated.current += payload.text ?? "";
      setStreamed(accumulated.current);
    }).then((stop) => {
      if (gone) stop();
      else unlisten = stop;
    });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);

  const prepare = (): (RunbookRequest & { steps: DocStep[] }) | null => {
    if (!session) return null;
    const source = hasManual ? manualSteps : finalizedSteps(useRecordingStore.getState());
    const steps = source.filter((step, index) => choice.selected.has(stepKey(step, index)));
    if (steps.length === 0) {
      setError("Select at least one command for the Runbook.");
      return null;
    }
    const profile = profileById(useAppStore.getState().settings.autoDoc, choice.profileId);
    if (!profile || !isProfileConfigured(profile)) {
      setError("Add a model profile with an API key in Settings.");
      return null;
    }
    const transcript: Transcript = {
      title: runbookFileName(choice.name, session),
      kind: session.kind,
      steps,
      redact: useAppStore.getState().settings.autoDoc.redact,
      language: choice.language,
      size: choice.size,
    };
    return { transcript, profile, steps };
  };

  const generateRef = useRef<(streamedRun: boolean, prepared?: RunbookRequest) => Promise<void>>();
  const generate = async (streamedRun: boolean, prepared?: RunbookRequest) => {
    if (!session) return;
    if (running.current) {
      runAgain.current = true;
      return;
    }
    const request = prepared ?? prepare();
    if (!request) return;
    const { transcript, profile } = request;
    running.current = true;
    setBusy(true);
    setError(null);
    setQuality(null);
    accumulated.current = "";
    if (streamedRun) setStreamed("");
    const started = performance.now();
    try {
      const settings = useAppStore.getState().settings;
      const { root, folder } = await findRunbookFolder(apiBridge, settings.notes.vaultPath, settings.autoDoc.vaultFolder);
      // The timeline is built from the steps as sent: with redaction on, no secret reaches the note.
      const timelineSteps = await stepsAsSent(apiBridge, transcript);
      const answer = await apiBridge.docgenGenerate(toProviderConfig(profile), profile.secretId, transcript, streamedRun);
      const text = typeof answer === "string" ? answer : "";
      if (text.trim() === "") throw new Error("the provider returned an empty document");
      const document = runbookDocument(text, timelineTable(timelineSteps, transcript.language));
      if (!notePath.current) notePath.current = await apiBridge.notesCreate(root, folder, transcript.title);
      await apiBridge.notesWrite(root, notePath.current, document);
      apiBridge
        .docgenAnalyzeQuality(document)
        .then((report) => setQuality(report as QualityReport))
        .catch(() => {});
      const store = useRecordingStore.getState();
      useTokenUsageStore.getState().recordRequest({
        service: "summarization",
        provider: profile.provider,
        model: profile.model,
        mode: store.mode ?? choice.mode,
        sessionKind: session.kind,
        sessionTitle: session.title,
        stepCount: transcript.steps.length,
        inputTokens: estimateDocgenInputTokens(transcript),
        outputTokens: estimateTextTokens(text),
        durationMs: Math.round(performance.now() - started),
      });
      setSavedPath(notePath.current);
      if (!useRecordingStore.getState().recording) {
        useRecordingStore.getState().reset();
        if (manualSteps.length > 0 && open) keepSavedOnce.current = true;
        onClearManualSteps();
        forgetSelection();
      }
    } catch (failure) {
      const described = describeError(failure);
      setError(described.hint ? `${described.message} ${described.hint}` : described.message);
      useAppStore.getState().toast({ title: "Failed to generate Runbook", description: described.message, variant: "error" });
    } finally {
      running.current = false;
      setBusy(false);
      if (runAgain.current) {
        runAgain.current = false;
        if (useRecordingStore.getState().recording) void generateRef.current?.(true);
      }
    }
  };
  generateRef.current = generate;

  // Live mode: a quiet moment after each new step regenerates the same note.
  useEffect(() => {
    if (!live.active || live.stepCount < 1) return;
    const timer = window.setTimeout(() => void generateRef.current?.(true), liveDelayMs);
    return () => window.clearTimeout(timer);
  }, [live.active, live.stepCount]);

  return { busy, savedPath, error, streamed, quality, clearRun, takeKeepSaved, prepare, generate };
}
