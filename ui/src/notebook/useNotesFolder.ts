// The notes mode's state: the notes folder's root and tree, the open note and its draft, and the
// autosave. A save reads the open path and draft when it runs; a save that fails before a
// switch (another note, a new note, a rename or move, a new notes folder) stops the switch, so the
// draft is never dropped.
import { useCallback, useEffect, useRef, useState } from "react";

import { useAutosave, type SaveState } from "../hooks/useAutosave";
import { useFailToast } from "../hooks/useFailToast";
import { apiBridge } from "../lib/api";
import { isDesktopShell } from "../lib/bridge";
import { openDialog, openFilesDialog } from "../lib/native";
import type { NoteNode } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { firstNote, treeHasPath } from "./tree";

export type { SaveState };

export const autosaveDelayMs = 700;

const imageExtensions = ["png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "avif"];

export function useNotesFolder() {
  const notesFolderPath = useAppStore((state) => state.settings.notes.vaultPath);
  const fail = useFailToast();
  const [root, setRoot] = useState("");
  const [tree, setTree] = useState<NoteNode[]>([]);
  const [loading, setLoading] = useState(true);
  const rootRef = useRef("");
  const notesFolderGeneration = useRef(0);
  const note = useAutosave<string>({
    initial: "",
    delayMs: autosaveDelayMs,
    rootRef,
    write: (rootPath, path, content) => apiBridge.notesWrite(rootPath, path, content),
    failTitle: "Couldn't save note",
  });
  const { show, save: saveNow, change: setDraft } = note;
  const pathRef = note.keyRef;

  const loadTree = async (rootPath = rootRef.current) => {
    const nodes = (await apiBridge.notesTree(rootPath)) ?? [];
    setTree(nodes);
    return nodes;
  };

  const openPath = async (path: string | null, rootPath = rootRef.current) => {
    if (!path) {
      show(null, "");
      return;
    }
    try {
      show(path, (await apiBridge.notesRead(rootPath, path)) ?? "");
    } catch (error) {
      fail("Couldn't open note", error);
    }
  };

  useEffect(() => {
    if (!isDesktopShell) {
      setLoading(false);
      return;
    }
    const generation = ++notesFolderGeneration.current;
    const current = () => generation === notesFolderGeneration.current;
    void (async () => {
      setLoading(true);
      try {
        if (!(await saveNow()) || !current()) return;
        const rootPath = await apiBridge.notesRoot(notesFolderPath || null);
        if (!current()) return;
        const nodes = (await apiBridge.notesTree(rootPath)) ?? [];
        if (!current()) return;
        rootRef.current = rootPath;
        setRoot(rootPath);
        setTree(nodes);
        const open = pathRef.current;
        if (!open || !treeHasPath(nodes, open)) await openPath(firstNote(nodes), rootPath);
      } catch (error) {
        if (current()) fail("Couldn't open notes vault", error);
      } finally {
        if (current()) setLoading(false);
      }
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [notesFolderPath]);

  // Leaving the page keeps the last words.
  useEffect(
    () => () => {
      notesFolderGeneration.current += 1;
      void saveNow();
    },
    [saveNow],
  );

  const selectNote = async (path: string) => {
    if (path === pathRef.current) return;
    if (!(await saveNow())) return;
    await openPath(path);
  };

  const createNote = async (parent?: string | null) => {
    if (!(await saveNow())) return;
    try {
      const path = await apiBridge.notesCreate(rootRef.current, parent || rootRef.current, "Untitled");
      await loadTree();
      await openPath(path);
    } catch (error) {
      fail("Couldn't create note", error);
    }
  };

  const createFolder = async (parent?: string | null) => {
    try {
      await apiBridge.notesCreateFolder(rootRef.current, parent || rootRef.current, "New Folder");
      await loadTree();
    } catch (error) {
      fail("Couldn't create folder", error);
    }
  };

  const relocate = async (path: string, title: string, call: () => Promise<string>) => {
    const isOpen = path === pathRef.current;
    if (isOpen && !(await saveNow())) return null;
    try {
      const moved = await call();
      await loadTree();
      if (isOpen && pathRef.current === path) note.rekey(moved);
      return moved;
    } catch (error) {
      fail(title, error);
      return null;
    }
  };

  const rename = (path: string, newName: string) =>
    relocate(path, "Couldn't rename", () => apiBridge.notesRename(rootRef.current, path, newName));

  const moveNode = (path: string, destDir: string | null) =>
    relocate(path, "Couldn't move", () => apiBridge.notesMove(rootRef.current, path, destDir || rootRef.current));

  const remove = async (path: string) => {
    try {
      await apiBridge.notesDelete(rootRef.current, path);
      const nodes = await loadTree();
      const open = pathRef.current;
      if (open && !treeHasPath(nodes, open)) {
        note.discard();
        await openPath(firstNote(nodes));
      }
    } catch (error) {
      fail("Couldn't delete", error);
    }
  };

  const importFiles = async () => {
    if (!isDesktopShell) return;
    const paths = await openFilesDialog({
      title: "Import notes",
      filters: [{ name: "Markdown / Text", extensions: ["md", "markdown", "txt"] }],
    });
    if (!paths || paths.length === 0) return;
    let last: string | null = null;
    for (const source of paths) {
      try {
        last = await apiBridge.notesImport(rootRef.current, source, null);
      } catch (error) {
        fail("Couldn't import files", error);
        break;
      }
    }
    try {
      await loadTree();
    } catch (error) {
      fail("Couldn't refresh notes", error);
    }
    if (last && (await saveNow())) await openPath(last);
  };

  const refresh = async () => {
    try {
      await loadTree();
    } catch (error) {
      fail("Couldn't refresh notes", error);
    }
  };

  const pickImage = async (): Promise<string | null> => {
    if (!isDesktopShell) return null;
    const source = await openDialog({ title: "Insert image", filters: [{ name: "Images", extensions: imageExtensions }] });
    if (!source) return null;
    try {
      const path = await apiBridge.notesImportImage(rootRef.current, source);
      await loadTree();
      return path;
    } catch (error) {
      fail("Couldn't add image", error);
      return null;
    }
  };

  const saveImageBytes = async (bytes: Uint8Array, ext: string): Promise<string | null> => {
    try {
      const path = await apiBridge.notesSaveImage(rootRef.current, Array.from(bytes), ext);
      await loadTree();
      return path;
    } catch (error) {
      fail("Couldn't paste image", error);
      return null;
    }
  };

  const assetDataUrl = useCallback((src: string) => apiBridge.notesAssetDataUrl(rootRef.current, src), []);

  return {
    root,
    tree,
    loading,
    available: isDesktopShell,
    activePath: note.key,
    draft: note.value,
    saveState: note.saveState,
    refresh,
    selectNote,
    setDraft,
    saveNow,
    createNote,
    createFolder,
    rename,
    remove,
    moveNode,
    importFiles,
    pickImage,
    saveImageBytes,
    assetDataUrl,
  };
}

export type NotesFolder = ReturnType<typeof useNotesFolder>;
