export type { RelatedRunbook, RunbookDocument, RunbookEntity, RunbookHit } from "../lib/types";

// Day, short month and year in the user's locale; the stored text when it does not parse.
export function runbookDate(text: string | null | undefined): string {
  if (!text) return "";
  const at = new Date(text);
  if (Number.isNaN(at.getTime())) return text;
  return at.toLocaleDateString(undefined, { day: "numeric", month: "short", year: "numeric" });
}
