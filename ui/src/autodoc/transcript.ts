import type { ApiBridge } from "../lib/api";
import type { DocStep, TranscriptInput } from "../lib/types";
import type { RunbookLanguage } from "./timeline";

export type { RedactionPreview } from "../lib/types";

// The record as the dialog builds it: every key set, the language one the dialog offers.
export type Transcript = TranscriptInput & { redact: boolean; language: RunbookLanguage; size: string };

// The steps as they leave the machine: with redaction on, what the back end's redactor makes of
// them, so that nothing the preview hid is written anywhere else either.
export async function stepsAsSent(api: Pick<ApiBridge, "docgenRedactionPreview">, transcript: Transcript): Promise<DocStep[]> {
  if (!transcript.redact) return transcript.steps;
  return (await api.docgenRedactionPreview(transcript)).steps;
}
