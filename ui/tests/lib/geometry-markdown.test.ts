import { describe, expect, it } from "vitest";

import { renderMarkdown } from "../../src/lib/markdown";
import { searchPreviewRunbooks, scorePreviewRunbook, type SampleRunbook } from "../../src/lib/preview";
import { cardPosition, spotlightRect } from "../../src/lib/tour";

const viewport = { width: 1280, height: 820 };

describe("spotlightRect", () => {
  it.each([
    ["grown by 7", { top: 100, left: 10, width: 44, height: 44 }, { top: 93, left: 3, width: 58, height: 58 }],
    ["clamped at the top left", { top: 2, left: 0, width: 44, height: 44 }, { top: 0, left: 0, width: 58, height: 58 }],
    ["no larger than the window", { top: 0, left: 0, width: 1280, height: 900 }, { top: 0, left: 0, width: 1280, height: 820 }],
  ])("%s", (_name, target, spot) => {
    expect(spotlightRect(target, viewport)).toEqual(spot);
  });
});

describe("cardPosition", () => {
  it.each([
    ["right of the target", { top: 300, left: 3, width: 58, height: 58 }, viewport, { left: 79, top: 179 }],
    ["left of the target", { top: 300, left: 1000, width: 200, height: 40 }, viewport, { left: 622, top: 170 }],
    // neither side has room: at the target's left edge, kept inside the window
    ["over the target", { top: 300, left: 350, width: 300, height: 40 }, { width: 1000, height: 820 }, { left: 350, top: 170 }],
    ["over the target, pushed in", { top: 300, left: 200, width: 100, height: 40 }, { width: 500, height: 820 }, { left: 124, top: 170 }],
    ["kept below the top margin", { top: 0, left: 3, width: 58, height: 20 }, viewport, { left: 79, top: 16 }],
    ["kept above the bottom margin", { top: 800, left: 3, width: 58, height: 20 }, viewport, { left: 79, top: 504 }],
    ["centred without a spotlight", null, viewport, { left: 460, top: 260 }],
    ["centred in a small window", null, { width: 300, height: 200 }, { left: 16, top: 16 }],
  ])("%s", (_name, spot, view, position) => {
    expect(cardPosition(spot, view)).toEqual(position);
  });
});

describe("renderMarkdown", () => {
  it.each([
    ["drops leading front matter", "---\ntitle: x\ntags: [a]\n---\n# Hello", "<h1>Hello</h1>"],
    ["keeps a later rule", "# A\n\n---\nb", "<hr>"],
    ["turns embeds into images", "![[diagram one.png|A diagram]]", '<img src="diagram%20one.png" alt="diagram one.png">'],
    ["keeps line breaks", "one\ntwo", "one<br>two"],
    ["renders tables", "| a | b |\n| - | - |\n| 1 | 2 |", "<td>1</td>"],
    ["removes scripts", "<script>alert(1)</script><img src=x onerror=alert(1)>", '<img src="x">'],
  ])("%s", (_name, text, fragment) => {
    expect(renderMarkdown(text)).toContain(fragment);
  });

  it("leaves no script or handler behind", () => {
    const html = renderMarkdown('<script>alert(1)</script>\n\n[x](javascript:alert(1))\n\n<div onclick="x()">d</div>');
    expect(html).not.toMatch(/<script|javascript:|onclick/);
    expect(html).toContain("<a>x</a>");
    expect(renderMarkdown("---\ntitle: x\n---\nbody")).not.toContain("title");
  });
});

describe("preview runbook search", () => {
  const runbook = (extra: Partial<SampleRunbook>): SampleRunbook => ({
    id: "r",
    title: "nginx 502 after deploy",
    date: "2026-01-01",
    tags: ["nginx"],
    problem: "502 502 502 502 502 502 502 from nginx",
    solution: "restart",
    ...extra,
  });
  it.each([
    ["no words match all", "", 1],
    ["one-letter words are ignored", "a b", 1],
    ["title and tag", "nginx", 10 + 6 + 1],
    ["digits cap at five occurrences", "502", 10 + 5],
    ["a single digit counts", "5", 10 + 5],
    ["whole query in the title", "nginx 502", 10 + 6 + 1 + 10 + 5 + 25],
    ["whole query in the text", "from nginx", 0 + 1 + 10 + 6 + 1 + 10],
    ["nothing matches", "postgres", 0],
  ])("%s", (_name, query, score) => {
    expect(scorePreviewRunbook(runbook({}), query)).toBe(score);
  });

  it("orders by score, then newer first, and drops zero scores", () => {
    const hits = searchPreviewRunbooks("redis", [
      runbook({ id: "old", title: "redis a", date: "2025-01-01" }),
      runbook({ id: "new", title: "redis b", date: "2026-01-01" }),
      runbook({ id: "best", title: "redis c", tags: ["redis"], date: "2024-01-01" }),
      runbook({ id: "none", title: "other" }),
    ]);
    expect(hits.map((hit) => hit.id)).toEqual(["best", "new", "old"]);
  });
});
