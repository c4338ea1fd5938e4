// The notes preview: rendered Markdown with copy buttons on code blocks, numbered images (so
// that image n of the preview is image n of the text) and local images as data URLs.
import { renderMarkdown } from "../lib/markdown";
import type { NoteImageToken } from "./imageTokens";

const copyIcon =
  '<svg class="copy-code-copy" width="12" height="12" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2"><rect x="9" y="9" width="13" height="13" rx="2"/><path d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1"/></svg>';
const checkIcon =
  '<svg class="copy-code-check" width="12" height="12" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2"><path d="M20 6 9 17l-5-5"/></svg>';

export const isRemoteSource = (src: string) => /^(https?:|data:)/i.test(src);

export function decoratePreview(html: string, tokens: NoteImageToken[]): HTMLElement {
  const container = document.createElement("div");
  container.innerHTML = html;
  for (const pre of container.querySelectorAll("pre")) {
    const parent = pre.parentElement;
    if (parent && parent.tagName === "DIV" && parent.classList.contains("code-block")) continue;
    const wrapper = document.createElement("div");
    wrapper.className = "code-block";
    pre.replaceWith(wrapper);
    wrapper.append(pre);
    const button = document.createElement("button");
    button.type = "button";
    button.className = "copy-code-btn";
    button.setAttribute("data-copy-code", "");
    button.innerHTML = `${copyIcon}${checkIcon}<span>Copy code</span>`;
    wrapper.append(button);
  }
  container.querySelectorAll("img").forEach((image, index) => {
    image.setAttribute("data-note-image-index", String(index));
    image.setAttribute("decoding", "async");
    image.setAttribute("loading", "lazy");
    const width = tokens[index]?.width;
    if (width) {
      image.setAttribute("width", String(width));
      image.style.width = `${width}px`;
      image.setAttribute("data-note-image-width", String(width));
    }
  });
  return container;
}

// Every local image source is looked up once per editor (a failure is kept as ""); the HTML is
// answered when all lookups are done.
export async function buildNotePreview(
  text: string,
  tokens: NoteImageToken[],
  cache: Map<string, string>,
  lookup: (src: string) => Promise<string>,
): Promise<string> {
  const container = decoratePreview(renderMarkdown(text), tokens);
  const images = [...container.querySelectorAll("img")];
  await Promise.all(
    images.map(async (image) => {
      const src = image.getAttribute("src") ?? "";
      if (!src || isRemoteSource(src)) return;
      if (!cache.has(src)) {
        let url = "";
        try {
          url = (await lookup(src)) ?? "";
        } catch {
          url = "";
        }
        cache.set(src, url);
      }
      const url = cache.get(src);
      if (url) image.setAttribute("src", url);
    }),
  );
  return container.innerHTML;
}

// The code of a copy button's block, without one trailing newline.
export function codeOfCopyButton(button: Element): string {
  const text = button.parentElement?.querySelector("pre")?.textContent ?? "";
  return text.endsWith("\n") ? text.slice(0, -1) : text;
}
