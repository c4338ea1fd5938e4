import { describe, expect, it } from "vitest";

import type { NoteNode } from "../../src/lib/types";
import { filterTree, firstNote, lastPathComponent, parentFolder, stripNoteExtension } from "../../src/notebook/tree";

const note = (path: string): NoteNode => ({ name: lastPathComponent(path), path, isDir: false });
const folder = (path: string, children: NoteNode[]): NoteNode => ({ name: lastPathComponent(path), path, isDir: true, children });

const tree = [
  folder("/v/Infra", [folder("/v/Infra/Empty", []), note("/v/Infra/nginx.md"), note("/v/Infra/Disk.MARKDOWN")]),
  folder("/v/Nginx tips", [note("/v/Nginx tips/a.md")]),
  note("/v/readme.md"),
];

const paths = (nodes: NoteNode[]): string[] => nodes.flatMap((node) => [node.path, ...paths(node.children ?? [])]);

describe("notes tree", () => {
  it.each([
    ["", paths(tree)],
    ["  NGINX ", ["/v/Infra", "/v/Infra/nginx.md", "/v/Nginx tips", "/v/Nginx tips/a.md"]],
    ["disk", ["/v/Infra", "/v/Infra/Disk.MARKDOWN"]],
    ["md", []],
    ["empty", ["/v/Infra", "/v/Infra/Empty"]],
  ])("filter %j keeps matches, their contents and their folders", (query, expected) => {
    expect(paths(filterTree(tree, query))).toEqual(expected);
  });

  it.each([
    [tree, "/v/Infra/nginx.md"],
    [[folder("/v/a", [folder("/v/a/b", [])]), note("/v/z.md")], "/v/z.md"],
    [[folder("/v/a", [])], null],
  ])("the first note is found depth first", (nodes, expected) => {
    expect(firstNote(nodes)).toBe(expected);
  });

  it.each([
    ["/v/a/Note.md", "Note", "/v/a"],
    ["C:\\v\\Plan.Markdown", "Plan", "C:\\v"],
    ["notes.mdx", "notes.mdx", ""],
  ])("names and parents of %s", (path, name, parent) => {
    expect(stripNoteExtension(lastPathComponent(path))).toBe(name);
    expect(parentFolder(path)).toBe(parent);
  });
});
