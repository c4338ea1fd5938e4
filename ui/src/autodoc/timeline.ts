import type { DocStep } from "../lib/types";

export type RunbookLanguage = "english" | "russian";

const headings: Record<RunbookLanguage, { title: string; header: string }> = {
  english: { title: "## Timeline", header: "| Time | Command |" },
  russian: { title: "## Таймлайн", header: "| Время | Команда |" },
};

export function timelineTable(
  steps: DocStep[],
  language: RunbookLanguage,
  formatTime: (date: Date) => string = (date) => date.toLocaleString(),
): string {
  const rows: string[] = [];
  for (const step of steps) {
    if (!step.timestamp) continue;
    const moment = new Date(step.timestamp);
    if (Number.isNaN(moment.getTime())) continue;
    const command = step.command.trim().replace(/\|/g, "\\|");
    rows.push(`| ${formatTime(moment)} | \`${command === "" ? "—" : command}\` |`);
  }
  if (rows.length === 0) return "";
  const { title, header } = headings[language];
  return [title, "", header, "| --- | --- |", ...rows].map((line) => `${line}\n`).join("");
}

// The saved document: the provider's answer, then the timeline when there is one.
export function runbookDocument(answer: string, table: string): string {
  return table === "" ? answer : `${answer.replace(/\s+$/u, "")}\n\n${table}`;
}

const digits = (value: number) => String(value).length;

export function estimateDocgenInputTokens(transcript: { title: string; kind: string; language: string; steps: DocStep[] }): number {
  let n = 880 + transcript.title.length + transcript.kind.length + transcript.language.length + 64;
  transcript.steps.forEach((step, index) => {
    n += 32 + digits(index + 1) + step.command.length + step.output.length;
  });
  return Math.max(1, Math.ceil(n / 4));
}
