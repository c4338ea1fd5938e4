import type { ApiBridge } from "../lib/api";

// The notes folder's root and its top-level runbook folder, made when it is missing.
export async function findRunbookFolder(
  api: Pick<ApiBridge, "notesRoot" | "notesTree" | "notesCreateFolder">,
  notesFolderPath: string,
  folderName: string,
): Promise<{ root: string; folder: string }> {
  const root = await api.notesRoot(notesFolderPath ? notesFolderPath : null);
  const tree = await api.notesTree(root);
  const wanted = folderName.toLowerCase();
  const found = tree.find((entry) => entry.isDir && entry.name.toLowerCase() === wanted);
  if (found) return { root, folder: found.path };
  const folder = await api.notesCreateFolder(root, root, folderName);
  return { root, folder };
}
