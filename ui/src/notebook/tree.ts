import type { NoteNode } from "../lib/types";

export const stripNoteExtension = (name: string) => name.replace(/\.(md|markdown)$/i, "");

export function lastPathComponent(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? "";
}

export function parentFolder(path: string): string {
  return path.slice(0, Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"), 0));
}

export function firstNote(nodes: NoteNode[]): string | null {
  for (const node of nodes) {
    if (!node.isDir) return node.path;
    const inside = firstNote(node.children ?? []);
    if (inside) return inside;
  }
  return null;
}

export function treeHasPath(nodes: NoteNode[], path: string): boolean {
  return nodes.some((node) => node.path === path || treeHasPath(node.children ?? [], path));
}

// Matching notes, matching folders with everything inside, and the folders leading to them.
export function filterTree(nodes: NoteNode[], query: string): NoteNode[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return nodes;
  const result: NoteNode[] = [];
  for (const node of nodes) {
    const matches = stripNoteExtension(node.name).toLowerCase().includes(needle);
    if (matches) {
      result.push(node);
    } else if (node.isDir) {
      const children = filterTree(node.children ?? [], needle);
      if (children.length > 0) result.push({ ...node, children });
    }
  }
  return result;
}

export function flattenNotes(nodes: NoteNode[]): NoteNode[] {
  return nodes.flatMap((node) => (node.isDir ? flattenNotes(node.children ?? []) : [node]));
}
