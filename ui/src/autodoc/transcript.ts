import type { DocStep } from "../lib/types";
import type { RunbookLanguage } from "./timeline";

export interface Transcript {
  title: string;
  kind: string;
  steps: DocStep[];
  redact: boolean;
  language: RunbookLanguage;
  size: string;
}
