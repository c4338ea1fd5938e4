// Review comments point at a passage of the rendered document by its text, refined by the text
// around it; after every render the passage is found again and wrapped in a mark.
import type { RunbookCommentThread } from "../lib/types";

export interface SelectionAnchor {
  text: string;
  prefix: string;
  suffix: string;
}

// Anchoring reads only where a thread points and whether it is open.
export type AnchoredThread = Pick<RunbookCommentThread, "id" | "anchorText" | "anchorPrefix" | "anchorSuffix" | "resolved">;

export const markClass = "tessak-comment-anchor";

export const collapseWhitespace = (text: string) => text.replace(/\s+/g, " ").trim();

export function captureSelectionAnchor(preview: HTMLElement | null): SelectionAnchor | null {
  const selection = window.getSelection();
  if (!preview || !selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  if (!preview.contains(range.commonAncestorContainer)) return null;
  const text = collapseWhitespace(range.toString()).slice(0, 240);
  if (!text) return null;
  const before = document.createRange();
  before.selectNodeContents(preview);
  before.setEnd(range.startContainer, range.startOffset);
  const after = document.createRange();
  after.selectNodeContents(preview);
  after.setStart(range.endContainer, range.endOffset);
  return { text, prefix: collapseWhitespace(before.toString()).slice(-60), suffix: collapseWhitespace(after.toString()).slice(0, 60) };
}

function unwrapMarks(preview: HTMLElement) {
  for (const mark of [...preview.querySelectorAll(`mark.${markClass}`)]) {
    const parent = mark.parentNode;
    if (!parent) continue;
    while (mark.firstChild) parent.insertBefore(mark.firstChild, mark);
    parent.removeChild(mark);
  }
  preview.normalize();
}

function commonSuffix(a: string, b: string): number {
  let n = 0;
  while (n < a.length && n < b.length && a[a.length - 1 - n] === b[b.length - 1 - n]) n += 1;
  return n;
}

function commonPrefix(a: string, b: string): number {
  let n = 0;
  while (n < a.length && n < b.length && a[n] === b[n]) n += 1;
  return n;
}

interface Placement {
  thread: AnchoredThread;
  node: Text;
  offset: number;
  start: number;
  length: number;
}

// Marks every thread's passage; answers the ids of threads whose passage is not found.
export function anchorCommentThreads(preview: HTMLElement, threads: AnchoredThread[], skipText: string): Set<string> {
  unwrapMarks(preview);
  const nodes: Text[] = [];
  const starts: number[] = [];
  let full = "";
  const walker = document.createTreeWalker(preview, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    nodes.push(node as Text);
    starts.push(full.length);
    full += (node as Text).data;
  }
  const skip = skipText.trim();
  const orphaned = new Set<string>();
  const placements: Placement[] = [];
  for (const thread of threads) {
    const anchor = (thread.anchorText ?? "").trim();
    if (!anchor || anchor === skip) continue;
    const kept: { start: number; node: number }[] = [];
    for (let at = full.indexOf(anchor); at >= 0; at = full.indexOf(anchor, at + 1)) {
      let index = 0;
      while (index + 1 < nodes.length && starts[index + 1] <= at) index += 1;
      if (at + anchor.length <= starts[index] + nodes[index].data.length) kept.push({ start: at, node: index });
    }
    if (kept.length === 0) {
      orphaned.add(thread.id);
      continue;
    }
    let chosen = kept[0];
    if (kept.length > 1 && (thread.anchorPrefix || thread.anchorSuffix)) {
      let best = -1;
      for (const hit of kept) {
        const before = collapseWhitespace(full.slice(Math.max(0, hit.start - 120), hit.start));
        const after = collapseWhitespace(full.slice(hit.start + anchor.length, hit.start + anchor.length + 120));
        const score = commonSuffix(before, thread.anchorPrefix ?? "") + commonPrefix(after, thread.anchorSuffix ?? "");
        if (score > best) {
          best = score;
          chosen = hit;
        }
      }
    }
    placements.push({ thread, node: nodes[chosen.node], offset: chosen.start - starts[chosen.node], start: chosen.start, length: anchor.length });
  }
  // Later passages first: splitting a text node keeps the earlier part in the same node, so the
  // offsets of the passages still to wrap stay valid.
  placements.sort((a, b) => b.start - a.start);
  for (const placement of placements) {
    try {
      const range = document.createRange();
      range.setStart(placement.node, placement.offset);
      range.setEnd(placement.node, placement.offset + placement.length);
      const mark = document.createElement("mark");
      mark.className = placement.thread.resolved ? `${markClass} resolved` : markClass;
      mark.dataset.threadId = placement.thread.id;
      range.surroundContents(mark);
    } catch {
      orphaned.add(placement.thread.id);
    }
  }
  return orphaned;
}

export function markActiveThread(preview: HTMLElement, activeId: string | null) {
  for (const mark of preview.querySelectorAll<HTMLElement>(`mark.${markClass}`)) {
    mark.classList.toggle("active", activeId !== null && mark.dataset.threadId === activeId);
  }
}
