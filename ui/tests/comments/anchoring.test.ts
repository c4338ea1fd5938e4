import { describe, expect, it } from "vitest";

import { anchorCommentThreads, captureSelectionAnchor, markActiveThread } from "../../src/comments/anchoring";

function preview(html: string): HTMLElement {
  const element = document.createElement("div");
  element.innerHTML = html;
  document.body.replaceChildren(element);
  return element;
}

const thread = (id: string, anchorText: string, extra: Record<string, unknown> = {}) => ({
  id, anchorText, resolved: false, anchorPrefix: null, anchorSuffix: null, ...extra,
});

const marks = (element: HTMLElement) =>
  [...element.querySelectorAll("mark")].map((mark) => [mark.dataset.threadId, mark.textContent, mark.className]);

describe("anchoring", () => {
  it("marks passages, skips the title and reports orphans", () => {
    const element = preview("<h1>Disk full</h1><p>Restart <b>nginx</b> now, then restart nginx again.</p>");
    const orphaned = anchorCommentThreads(
      element,
      [
        thread("t1", "  then restart "),
        thread("t2", "Restart nginx"),
        thread("t3", "Disk full"),
        thread("t4", "gone"),
        thread("t5", "nginx", { resolved: true }),
        thread("t6", "  "),
      ],
      "Disk full",
    );
    expect([...orphaned].sort()).toEqual(["t2", "t4"]);
    expect(marks(element)).toEqual([
      ["t5", "nginx", "tessak-comment-anchor resolved"],
      ["t1", "then restart", "tessak-comment-anchor"],
    ]);
  });

  it("picks the occurrence whose surroundings fit best, the first without any", () => {
    const html = "<p>retry the job. Later: retry the job. Finally retry the job!</p>";
    const element = preview(html);
    anchorCommentThreads(element, [thread("a", "retry the job", { anchorPrefix: "Later:", anchorSuffix: ". Finally" })], "");
    expect(element.textContent).toBe("retry the job. Later: retry the job. Finally retry the job!");
    expect(element.querySelector("mark")!.previousSibling!.textContent).toBe("retry the job. Later: ");
    anchorCommentThreads(element, [thread("b", "retry the job")], "");
    expect(element.querySelectorAll("mark")).toHaveLength(1);
    expect(element.querySelector("mark")!.previousSibling?.textContent ?? "").toBe("");
  });

  it("counts overlapping hits and rewraps after a new render of the same text", () => {
    const element = preview("<p>aaa</p>");
    anchorCommentThreads(element, [thread("x", "aa", { anchorSuffix: "a" })], "");
    expect(element.innerHTML).toBe('<p><mark class="tessak-comment-anchor" data-thread-id="x">aa</mark>a</p>');
    anchorCommentThreads(element, [thread("x", "aa", { anchorPrefix: "a" })], "");
    expect(element.innerHTML).toBe('<p>a<mark class="tessak-comment-anchor" data-thread-id="x">aa</mark></p>');
    markActiveThread(element, "x");
    expect(element.querySelector("mark")!.classList.contains("active")).toBe(true);
  });

  it("two passages in one text node are both marked", () => {
    const element = preview("<p>alpha beta gamma</p>");
    expect(anchorCommentThreads(element, [thread("1", "alpha"), thread("2", "gamma")], "").size).toBe(0);
    expect(marks(element).map(([id]) => id)).toEqual(["1", "2"]);
  });
});

describe("capturing a selection", () => {
  it("collapses white space and cuts text, prefix and suffix", () => {
    const long = "x".repeat(300);
    const element = preview(`<p>${"p".repeat(70)}  start</p><p id="s">${long}</p><p>end   ${"q".repeat(70)}</p>`);
    const range = document.createRange();
    range.selectNodeContents(element.querySelector("#s")!);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    const anchor = captureSelectionAnchor(element)!;
    expect(anchor.text).toBe("x".repeat(240));
    expect(anchor.prefix).toBe(`${"p".repeat(54)} start`);
    expect(anchor.suffix).toBe(`end ${"q".repeat(56)}`);
  });

  it("answers nothing outside the preview or for a collapsed selection", () => {
    const element = preview("<p>inside</p>");
    const outside = document.createElement("p");
    outside.textContent = "outside";
    document.body.append(outside);
    const range = document.createRange();
    range.selectNodeContents(outside);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    expect(captureSelectionAnchor(element)).toBeNull();
    range.selectNodeContents(element.firstChild!);
    range.collapse(true);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    expect(captureSelectionAnchor(element)).toBeNull();
  });
});
