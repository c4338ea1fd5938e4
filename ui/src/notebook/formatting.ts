// The toolbar's formatting: the new text and the span to select afterwards.

export type FormatAction =
  | "bold"
  | "italic"
  | "code"
  | "heading1"
  | "heading2"
  | "quote"
  | "bullets"
  | "numbers"
  | "checklist"
  | "link"
  | "codeBlock";

export interface FormatResult {
  text: string;
  selectionStart: number;
  selectionEnd: number;
}

const wraps: Partial<Record<FormatAction, string>> = { bold: "**", italic: "*", code: "`" };
const prefixes: Partial<Record<FormatAction, (line: number) => string>> = {
  heading1: () => "# ",
  heading2: () => "## ",
  quote: () => "> ",
  bullets: () => "- ",
  numbers: (line) => `${line + 1}. `,
  checklist: () => "- [ ] ",
};

// Replaces start…end of `text` with `inserted` and selects `from`…`to` of the inserted text.
export function replaceSpan(text: string, start: number, end: number, inserted: string, from: number, to: number): FormatResult {
  return { text: text.slice(0, start) + inserted + text.slice(end), selectionStart: start + from, selectionEnd: start + to };
}

export function applyFormat(text: string, start: number, end: number, action: FormatAction): FormatResult {
  const selected = text.slice(start, end);
  const marker = wraps[action];
  if (marker) {
    const inner = selected || "text";
    return replaceSpan(text, start, end, marker + inner + marker, marker.length, marker.length + inner.length);
  }
  const prefix = prefixes[action];
  if (prefix) {
    const lines = selected.split("\n").map((line, index) => prefix(index) + line);
    const inserted = lines.join("\n");
    return replaceSpan(text, start, end, inserted, 0, inserted.length);
  }
  if (action === "link") {
    const inserted = `[${selected || "link text"}](url)`;
    return replaceSpan(text, start, end, inserted, inserted.length - 4, inserted.length - 1);
  }
  const code = selected || "code";
  return replaceSpan(text, start, end, "\n```\n" + code + "\n```\n", 5, 5 + code.length);
}

export function imageMarkdown(text: string, start: number, end: number, path: string): FormatResult {
  const inserted = `![${text.slice(start, end) || "image"}](<${path}>)`;
  return replaceSpan(text, start, end, inserted, inserted.length, inserted.length);
}
