// Which of its views the Auto-Documentation dialog shows.
export type AutoDocView = "setup" | "manual-setup" | "recording" | "choose-commands" | "stopped" | "saved";

export interface ViewInput {
  recordingHere: boolean;
  stoppedHereWithSteps: boolean;
  manualStepCount: number;
  saved: boolean;
  manualView: "setup" | "commands";
}

export function chooseView(input: ViewInput): AutoDocView {
  if (input.recordingHere) return "recording";
  if (input.saved) return "saved";
  if (input.manualStepCount > 0) return input.manualView === "commands" ? "choose-commands" : "manual-setup";
  if (input.stoppedHereWithSteps) return "stopped";
  return "setup";
}

export const stopNotices: Record<string, string> = {
  session_exited: "Terminal session ended — recording stopped",
  tab_closed: "Tab closed — recording stopped",
  vault_locked: "Vault locked — recording stopped",
};

export const sizeLabels = { brief: "Brief", standard: "Standard", detailed: "Detailed" } as const;
export const sizeDescriptions = {
  brief: "Short: a summary and a compact numbered list of the commands.",
  standard: "Balanced: a step-by-step walkthrough of the key commands.",
  detailed: "Thorough: full explanations, output excerpts, and troubleshooting.",
} as const;
export const languageLabels = { english: "English", russian: "Русский" } as const;
