// Tags live in the note's front matter as "tags: [a, b]" (or a "- item" list, as other
// Markdown tools write them); the rest of the block and of the note is left as written.

const blockPattern = /^---[ \t]*(\r?\n)(?:([\s\S]*?)\r?\n)?---[ \t]*(?=\r?\n|$)/;
const tagsLine = /^tags[ \t]*:(.*)$/i;
const listItem = /^[ \t]*-[ \t]+(.*)$/;

interface FrontMatter {
  lines: string[];
  newline: string;
  rest: string; // what follows the closing line, starting with its line break
}

function readBlock(text: string): FrontMatter | null {
  const match = blockPattern.exec(text);
  if (!match) return null;
  const lines = match[2] === undefined ? [] : match[2].split(/\r?\n/);
  return { lines, newline: match[1], rest: text.slice(match[0].length) };
}

const unquote = (tag: string) => tag.replace(/^["']/, "").replace(/["']$/, "");

export function cleanTags(tags: string[]): string[] {
  const seen = new Set<string>();
  const result: string[] = [];
  for (const raw of tags) {
    const tag = raw.trim().replace(/^#/, "").trim();
    if (!tag || seen.has(tag.toLowerCase())) continue;
    seen.add(tag.toLowerCase());
    result.push(tag);
  }
  return result;
}

export function readFrontMatterTags(text: string): string[] {
  const block = readBlock(text);
  if (!block) return [];
  const at = block.lines.findIndex((line) => tagsLine.test(line));
  if (at < 0) return [];
  const inline = tagsLine.exec(block.lines[at])![1].trim();
  let tags: string[];
  if (inline) {
    tags = inline
      .replace(/^\[/, "")
      .replace(/\]$/, "")
      .split(/[,\n]/)
      .flatMap((part) => part.split(/\s+/));
  } else {
    tags = [];
    for (const line of block.lines.slice(at + 1)) {
      const item = listItem.exec(line);
      if (!item) break;
      tags.push(item[1]);
    }
  }
  return cleanTags(tags.map((tag) => unquote(tag.trim())));
}

export function setFrontMatterTags(text: string, tags: string[]): string {
  const cleaned = cleanTags(tags);
  const line = `tags: [${cleaned.join(", ")}]`;
  const block = readBlock(text);
  if (!block) return cleaned.length === 0 ? text : `---\n${line}\n---\n\n${text}`;
  const kept: string[] = [];
  for (let index = 0; index < block.lines.length; index += 1) {
    const match = tagsLine.exec(block.lines[index]);
    if (!match) {
      kept.push(block.lines[index]);
      continue;
    }
    if (!match[1].trim()) while (index + 1 < block.lines.length && listItem.test(block.lines[index + 1])) index += 1;
  }
  if (cleaned.length > 0) kept.unshift(line);
  if (kept.length === 0) return block.rest.replace(/^\r?\n/, "");
  const nl = block.newline;
  return `---${nl}${kept.join(nl)}${nl}---${block.rest}`;
}
