import { describe, expect, it } from "vitest";

import { findImageTokens } from "../../src/notebook/imageTokens";
import { buildNotePreview, codeOfCopyButton } from "../../src/notebook/previewHtml";

describe("the notes preview", () => {
  it("wraps code blocks with a copy button and numbers images, sizing those with a width", async () => {
    const text = '```\nls\n```\n\n![a](a.png "width=120") ![b](https://x.test/b.png) ![[c.png]]';
    const asked: string[] = [];
    const cache = new Map<string, string>([["c.png", ""]]);
    const html = await buildNotePreview(text, findImageTokens(text), cache, async (src) => {
      asked.push(src);
      return "data:image/png;base64,AAAA";
    });
    const element = document.createElement("div");
    element.innerHTML = html;
    const button = element.querySelector("div.code-block > button.copy-code-btn[data-copy-code]")!;
    expect(button.textContent).toBe("Copy code");
    expect(codeOfCopyButton(button)).toBe("ls");
    const images = [...element.querySelectorAll("img")];
    expect(images.map((image) => image.dataset.noteImageIndex)).toEqual(["0", "1", "2"]);
    expect(images[0].dataset.noteImageWidth).toBe("120");
    expect(images[0].getAttribute("src")).toBe("data:image/png;base64,AAAA");
    expect(images[1].getAttribute("src")).toBe("https://x.test/b.png");
    // A failed lookup, cached as empty, leaves the source as written and is not asked again.
    expect(images[2].getAttribute("src")).toBe("c.png");
    expect(asked).toEqual(["a.png"]);
    expect(cache.get("a.png")).toBe("data:image/png;base64,AAAA");
  });
});
