export interface RunbookHit {
  id: string;
  relPath: string;
  title: string;
  date: string | null;
  tags: string[];
  score: number;
  snippet: string;
  solution: string;
}

export interface RunbookDocument {
  id: string;
  relPath: string;
  title: string;
  date: string | null;
  tags: string[];
  content: string;
}

export interface RunbookEntity {
  kind: string;
  value: string;
}

export interface RelatedRunbook {
  id: string;
  title: string;
  date: string | null;
  score: number;
  shared: RunbookEntity[];
}

// Day, short month and year in the user's locale; the stored text when it does not parse.
export function runbookDate(text: string | null | undefined): string {
  if (!text) return "";
  const at = new Date(text);
  if (Number.isNaN(at.getTime())) return text;
  return at.toLocaleDateString(undefined, { day: "numeric", month: "short", year: "numeric" });
}
