// The steps the user picks from (ticked commands, else the recording as it stands, its open
// step included) and which of them are ticked: ticks follow the steps as the list changes.
import { useEffect, useMemo, useRef, useState } from "react";

import type { DocStep } from "../lib/types";
import type { CurrentStep } from "../stores/recordingStore";
import { reconcileSelection, stepKey } from "./names";

export interface StepSelectionInput {
  manualSteps: DocStep[];
  // The recording's steps, when the recording is this session's.
  recorded: { steps: DocStep[]; current: CurrentStep | null } | null;
}

export function useStepSelection({ manualSteps, recorded }: StepSelectionInput) {
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const previousKeys = useRef<string[]>([]);
  const hasManual = manualSteps.length > 0;
  const recordedSteps = recorded?.steps;
  const recordedCurrent = recorded?.current;

  const shownSteps = useMemo<DocStep[]>(() => {
    if (hasManual) return manualSteps;
    if (!recordedSteps) return [];
    return recordedCurrent
      ? [...recordedSteps, { command: recordedCurrent.command, output: recordedCurrent.outputBuf, timestamp: recordedCurrent.timestamp }]
      : recordedSteps;
  }, [hasManual, manualSteps, recordedSteps, recordedCurrent]);
  const keys = useMemo(() => shownSteps.map((step, index) => stepKey(step, index)), [shownSteps]);
  const keysText = keys.join("\u0000");
  useEffect(() => {
    const seen = previousKeys.current;
    previousKeys.current = keys;
    setSelected((previous) => reconcileSelection(previous, seen, keys));
    // keysText stands for the list's content
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [keysText]);

  // Nothing ticked, and no earlier list to carry ticks over from.
  const forget = () => {
    setSelected(new Set());
    previousKeys.current = [];
  };

  const selectedCount = keys.filter((key) => selected.has(key)).length;
  return { shownSteps, selected, setSelected, selectedCount, forget };
}
