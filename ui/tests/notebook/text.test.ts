import { describe, expect, it } from "vitest";

import { applyFormat, imageMarkdown, type FormatAction } from "../../src/notebook/formatting";
import { clampImageWidth, findImageTokens, pastedImageExtension, setImageTokenWidth } from "../../src/notebook/imageTokens";
import { readFrontMatterTags, setFrontMatterTags } from "../../src/notebook/tags";

describe("front-matter tags", () => {
  it.each([
    ["inline list split at commas and spaces", "---\ntags: [a b, c]\n---\nbody", ["a", "b", "c"]],
    ["dash items, quotes and hashes", "---\ntitle: x\nTAGS:\n  - \"#ops\"\n  - 'db'\n- ops\nother: 1\n---\n", ["ops", "db"]],
    ["CRLF and trailing blanks", "--- \r\ntags: [x]\r\n---\t\r\nbody", ["x"]],
    ["first tags line wins", "---\ntags: one\ntags: two\n---\n", ["one"]],
    ["duplicates keep the first spelling", "---\ntags: [Net, net, NET, #net]\n---\n", ["Net"]],
    ["no block", "tags: [a]\n", []],
    ["block not at the start", "\n---\ntags: [a]\n---\n", []],
  ])("reads %s", (_case, text, tags) => {
    expect(readFrontMatterTags(text)).toEqual(tags);
  });

  it.each([
    ["adds a block to a plain note", "# Hi\n", ["a", " #b "], "---\ntags: [a, b]\n---\n\n# Hi\n"],
    ["leaves a plain note without tags alone", "# Hi\n", [], "# Hi\n"],
    ["replaces a dash list and keeps other lines", "---\ntitle: T\ntags:\n- a\n- b\n---\nbody", ["c"], "---\ntags: [c]\ntitle: T\n---\nbody"],
    ["drops an emptied block with one newline", "---\ntags: [a]\n---\n\nbody", [], "\nbody"],
    ["keeps the block's CRLF", "---\r\ntags: [a]\r\nx: 1\r\n---\r\nbody", ["a", "b"], "---\r\ntags: [a, b]\r\nx: 1\r\n---\r\nbody"],
  ])("writes: %s", (_case, text, tags, expected) => {
    expect(setFrontMatterTags(text, tags)).toBe(expected);
  });

  it("adding a tag that differs only in case changes nothing", () => {
    const text = "---\ntags: [a]\n---\nbody";
    expect(setFrontMatterTags(text, [...readFrontMatterTags(text), "A"])).toBe(text);
  });
});

describe("image tokens", () => {
  it("finds Markdown images and embeds in text order, with their widths", () => {
    const text = '![[b.png|alias|200x100]]\n![a](x.png "width=300") ![c](<y.png>)\n![[d.png|12345]]![[e.png|9]]';
    expect(findImageTokens(text).map(({ token, width, kind }) => [token, width, kind])).toEqual([
      ["![[b.png|alias|200x100]]", 200, "obsidian"],
      ['![a](x.png "width=300")', 300, "markdown"],
      ["![c](<y.png>)", null, "markdown"],
      ["![[d.png|12345]]", 12345, "obsidian"],
      ["![[e.png|9]]", null, "obsidian"],
    ]);
  });

  it.each([
    ["![a](x.png)", 300, '![a](x.png "width=300")'],
    ["![a](x.png 'old title')", 120, '![a](x.png "width=120")'],
    ['![a](<at tach.png> "width=90")', 400, '![a](<at tach.png> "width=400")'],
    ["![[x.png|200]]", 300, "![[x.png|300]]"],
    ["![[x.png]]", 300, "![[x.png|300]]"],
    ["![[x.png|alias|20x30]]", 300, "![[x.png|alias|300]]"],
  ])("rewrites %s at %i px", (token, width, expected) => {
    const text = `before ${token} after`;
    const [found] = findImageTokens(text);
    expect(setImageTokenWidth(text, found, width)).toBe(`before ${expected} after`);
  });

  it.each([
    [10, 800, 80],
    [300.4, 800, 300],
    [900, 800, 752],
    [500, 100, 120],
  ])("clamps %d px in a %d px preview to %d", (width, preview, expected) => {
    expect(clampImageWidth(width, preview)).toBe(expected);
  });

  it.each([
    ["image/png", "png"],
    ["image/svg+xml", "svg"],
    ["image/", "png"],
    ["image", "png"],
  ])("a pasted %s is saved as .%s", (type, ext) => {
    expect(pastedImageExtension(type)).toBe(ext);
  });
});

describe("formatting", () => {
  const text = "ab\ncd";
  it.each<[FormatAction, number, number, string, string]>([
    ["bold", 0, 2, "**ab**\ncd", "ab"],
    ["italic", 2, 2, "ab*text*\ncd", "text"],
    ["code", 0, 0, "`text`ab\ncd", "text"],
    ["heading1", 0, 0, "# ab\ncd", "# "],
    ["heading2", 0, 2, "## ab\ncd", "## ab"],
    ["quote", 0, 5, "> ab\n> cd", "> ab\n> cd"],
    ["bullets", 0, 5, "- ab\n- cd", "- ab\n- cd"],
    ["numbers", 0, 5, "1. ab\n2. cd", "1. ab\n2. cd"],
    ["checklist", 3, 5, "ab\n- [ ] cd", "- [ ] cd"],
    ["link", 0, 2, "[ab](url)\ncd", "url"],
    ["link", 5, 5, "ab\ncd[link text](url)", "url"],
    ["codeBlock", 3, 5, "ab\n\n```\ncd\n```\n", "cd"],
    ["codeBlock", 0, 0, "\n```\ncode\n```\nab\ncd", "code"],
  ])("%s over %i…%i", (action, start, end, expected, selected) => {
    const result = applyFormat(text, start, end, action);
    expect(result.text).toBe(expected);
    expect(result.text.slice(result.selectionStart, result.selectionEnd)).toBe(selected);
  });

  it("inserts an image with the caret after it", () => {
    const result = imageMarkdown("xy", 1, 1, "attachments/a b.png");
    expect(result.text).toBe("x![image](<attachments/a b.png>)y");
    expect(result.selectionStart).toBe(result.selectionEnd);
    expect(result.selectionStart).toBe(result.text.length - 1);
  });
});
