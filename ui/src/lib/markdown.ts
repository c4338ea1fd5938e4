import DOMPurify from "dompurify";
import { marked } from "marked";

const frontMatter = /^---[ \t]*\r?\n[\s\S]*?\r?\n---[ \t]*(?:\r?\n|$)/;
const embed = /!\[\[([^\]|]+?)(?:\|[^\]]*)?\]\]/g;

// Notes may start with front matter and embed images the notebook way ("![[file|alias]]");
// both are turned into plain Markdown before parsing, and the HTML is sanitised.
export function renderMarkdown(text: string): string {
  const body = text.replace(frontMatter, "").replace(embed, (_match, target: string) => {
    const address = target.trim();
    return `![${address}](<${address}>)`;
  });
  const html = marked.parse(body, { gfm: true, breaks: true, async: false }) as string;
  return DOMPurify.sanitize(html);
}
