// Images in a note, in the order the preview shows them: Markdown images and "![[…]]" embeds.
// Their width is kept in the text itself, so that it travels with the note.

export interface NoteImageToken {
  index: number;
  length: number;
  token: string;
  width: number | null;
  kind: "markdown" | "obsidian";
}

const markdownImage = /!\[[^\]\n]*\]\([^\n]*?\)/g;
const embedImage = /!\[\[[^\]\n]+\]\]/g;
const titlePattern = /\s+(?:"([^"]*)"|'([^']*)'|\(([^)]*)\))\s*$/;
const widthInTitle = /width=(\d{2,5})(?!\d)/;
const sizePart = /^\s*(\d{2,5})(?:x\d{2,5})?\s*$/;

function markdownParts(token: string) {
  const open = token.indexOf("](");
  const head = token.slice(0, open + 2);
  const inner = token.slice(open + 2, -1);
  const title = titlePattern.exec(inner);
  const destination = title ? inner.slice(0, title.index) : inner.trimEnd();
  return { head, destination, title: title ? (title[1] ?? title[2] ?? title[3] ?? "") : null };
}

function embedParts(token: string) {
  return token.slice(3, -2).split("|");
}

function tokenWidth(token: string, kind: NoteImageToken["kind"]): number | null {
  if (kind === "markdown") {
    const { title } = markdownParts(token);
    const match = title === null ? null : widthInTitle.exec(title);
    return match ? Number(match[1]) : null;
  }
  for (const part of embedParts(token).slice(1)) {
    const match = sizePart.exec(part);
    if (match) return Number(match[1]);
  }
  return null;
}

export function findImageTokens(text: string): NoteImageToken[] {
  const tokens: NoteImageToken[] = [];
  for (const [pattern, kind] of [
    [markdownImage, "markdown"],
    [embedImage, "obsidian"],
  ] as const) {
    for (const match of text.matchAll(pattern)) {
      tokens.push({ index: match.index!, length: match[0].length, token: match[0], width: tokenWidth(match[0], kind), kind });
    }
  }
  return tokens.sort((a, b) => a.index - b.index);
}

export function setImageTokenWidth(text: string, token: NoteImageToken, width: number): string {
  let replacement: string;
  if (token.kind === "markdown") {
    const { head, destination } = markdownParts(token.token);
    replacement = `${head}${destination} "width=${width}")`;
  } else {
    const parts = embedParts(token.token);
    const at = parts.findIndex((part, index) => index > 0 && sizePart.test(part));
    if (at > 0) parts[at] = String(width);
    else parts.push(String(width));
    replacement = `![[${parts.join("|")}]]`;
  }
  return text.slice(0, token.index) + replacement + text.slice(token.index + token.length);
}

export function clampImageWidth(width: number, previewWidth: number): number {
  return Math.round(Math.min(Math.max(width, 80), Math.max(120, previewWidth - 48)));
}

// "image/svg+xml" is saved as "svg"; a type without a subtype as "png".
export function pastedImageExtension(mimeType: string): string {
  const subtype = mimeType.slice(mimeType.indexOf("/") + 1).split("+")[0];
  return mimeType.includes("/") && subtype ? subtype : "png";
}
