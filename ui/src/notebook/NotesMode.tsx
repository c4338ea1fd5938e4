import { FilePlus, FolderPlus, RefreshCw, Search, Upload, X } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Link } from "react-router";

import { Button } from "../components/ui/button";
import type { NoteNode } from "../lib/types";
import { ConfirmDelete } from "./ConfirmDelete";
import { NoteEditor, type EditorMode } from "./NoteEditor";
import { NoteTree } from "./NoteTree";
import { filterTree, lastPathComponent, parentFolder, stripNoteExtension } from "./tree";
import type { NotesVault } from "./useNotesVault";

export function NotesMode({
  vault,
  modeSwitch,
  folderRequest,
}: {
  vault: NotesVault;
  modeSwitch: ReactNode;
  folderRequest?: { folder: string; nonce: number } | null;
}) {
  const [editorMode, setEditorMode] = useState<EditorMode>("split");
  const [pendingDelete, setPendingDelete] = useState<NoteNode | null>(null);
  const [folder, setFolder] = useState("");
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const [filter, setFilter] = useState("");
  const [expanded, setExpandedState] = useState<Record<string, boolean>>({});
  const dragSlot = useRef<string | null>(null);
  const viaTree = useRef<string | null>(null);

  // The highlight and the current folder follow the open note however it was opened.
  useEffect(() => {
    if (!vault.activePath || viaTree.current === vault.activePath) return;
    setHighlighted(vault.activePath);
    setFolder(parentFolder(vault.activePath));
  }, [vault.activePath]);

  useEffect(() => {
    if (folderRequest) setFolder(folderRequest.folder);
  }, [folderRequest]);

  const folderLabel = folder && folder !== vault.root ? lastPathComponent(folder) : "vault";
  const shown = filterTree(vault.tree, filter);
  const setExpanded = (path: string, open: boolean) => setExpandedState((current) => ({ ...current, [path]: open }));

  const onSelect = (node: NoteNode) => {
    setHighlighted(node.path);
    if (node.isDir) {
      setFolder(node.path);
      setExpanded(node.path, !(expanded[node.path] ?? vault.tree.some((top) => top.path === node.path)));
      return;
    }
    setFolder(parentFolder(node.path));
    viaTree.current = node.path;
    void vault.selectNote(node.path);
  };

  const iconButton = (tip: string, onClick: () => void, icon: ReactNode) => (
    <Button variant="ghost" size="icon-sm" title={tip} aria-label={tip} onClick={onClick} disabled={!vault.available}>
      {icon}
    </Button>
  );

  let body: ReactNode;
  if (vault.loading) {
    body = (
      <div className="flex flex-col gap-2 p-2">
        {[0, 1, 2, 3].map((row) => (
          <div key={row} className="h-6 animate-pulse rounded bg-muted" />
        ))}
      </div>
    );
  } else if (vault.tree.length === 0) {
    body = (
      <div className="flex flex-col items-center gap-2 p-4 text-center text-sm text-muted-foreground">
        <p>No notes yet.</p>
        <Button size="sm" onClick={() => void vault.createNote(vault.root)} disabled={!vault.available}>
          Create your first note
        </Button>
        <Button size="sm" variant="outline" onClick={() => void vault.importFiles()} disabled={!vault.available}>
          Import from disk
        </Button>
      </div>
    );
  } else if (shown.length === 0) {
    body = <p className="p-3 text-sm text-muted-foreground">No notes match “{filter.trim()}”.</p>;
  } else {
    body = (
      <NoteTree
        nodes={shown}
        highlighted={highlighted}
        forceOpen={filter.trim() !== ""}
        dragSlot={dragSlot}
        expanded={expanded}
        setExpanded={setExpanded}
        onSelect={onSelect}
        onNewNote={(parent) => void vault.createNote(parent)}
        onNewFolder={(parent) => void vault.createFolder(parent)}
        onRename={(node, name) => void vault.rename(node.path, name)}
        onDelete={setPendingDelete}
        onMove={(path, destination) => void vault.moveNode(path, destination)}
      />
    );
  }

  const title = vault.activePath ? stripNoteExtension(lastPathComponent(vault.activePath)) : "";
  const deleteName = pendingDelete ? (pendingDelete.isDir ? pendingDelete.name : stripNoteExtension(pendingDelete.name)) : "";

  return (
    <div className="flex h-full min-h-0">
      <aside data-testid="notes-sidebar" className="flex w-64 shrink-0 flex-col border-r">
        <div className="flex flex-col gap-2 border-b p-2">
          {modeSwitch}
          <div className="flex items-center justify-end gap-0.5">
            {iconButton(`New note in ${folderLabel}`, () => void vault.createNote(folder || vault.root), <FilePlus />)}
            {iconButton(`New folder in ${folderLabel}`, () => void vault.createFolder(folder || vault.root), <FolderPlus />)}
            {iconButton("Import files from disk", () => void vault.importFiles(), <Upload />)}
            {iconButton("Refresh", () => void vault.refresh(), <RefreshCw />)}
          </div>
          {vault.tree.length > 0 && (
            <div className="relative">
              <Search className="absolute left-2 top-1/2 h-3.5 w-3.5 -translate-y-1/2 text-muted-foreground" />
              <input
                data-testid="notes-filter"
                placeholder="Search notes…"
                spellCheck={false}
                className="h-8 w-full rounded-md border border-input bg-transparent pl-7 pr-7 text-sm focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
                value={filter}
                onChange={(event) => setFilter(event.target.value)}
              />
              {filter && (
                <button
                  title="Clear search"
                  aria-label="Clear search"
                  className="absolute right-2 top-1/2 -translate-y-1/2 text-muted-foreground hover:text-foreground"
                  onClick={() => setFilter("")}
                >
                  <X className="h-3.5 w-3.5" />
                </button>
              )}
            </div>
          )}
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto scrollbar-thin">{body}</div>
        <div data-testid="notes-root" className="truncate border-t px-2 py-1 text-[11px] text-muted-foreground" title={vault.root}>
          {vault.root}
        </div>
      </aside>
      <section className="min-w-0 flex-1">
        {!vault.available ? (
          <Centered>Notes are stored as real Markdown files on disk — available when running the desktop app.</Centered>
        ) : vault.activePath ? (
          <NoteEditor
            root={vault.root}
            path={vault.activePath}
            title={title}
            draft={vault.draft}
            saveState={vault.saveState}
            mode={editorMode}
            setMode={setEditorMode}
            setDraft={vault.setDraft}
            saveNow={vault.saveNow}
            pickImage={vault.pickImage}
            saveImageBytes={vault.saveImageBytes}
            assetDataUrl={vault.assetDataUrl}
          />
        ) : (
          <Centered>
            <p>Select a note, or create one to start writing.</p>
            <p className="mt-1 text-xs">
              Point the vault at an existing Obsidian folder in{" "}
              <Link to="/settings" className="text-primary underline-offset-2 hover:underline">
                Settings
              </Link>{" "}
              to import your notes.
            </p>
          </Centered>
        )}
      </section>
      <ConfirmDelete
        title={pendingDelete ? (pendingDelete.isDir ? "Delete folder?" : "Delete note?") : null}
        onCancel={() => setPendingDelete(null)}
        onConfirm={() => {
          const node = pendingDelete;
          setPendingDelete(null);
          if (node) void vault.remove(node.path);
        }}
      >
        {pendingDelete?.isDir ? (
          <>
            <strong>{deleteName}</strong> and everything inside it will be permanently deleted.
          </>
        ) : (
          <>
            <strong>{deleteName}</strong> will be permanently deleted. This can't be undone.
          </>
        )}
      </ConfirmDelete>
    </div>
  );
}

export function Centered({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-full items-center justify-center p-8 text-center text-sm text-muted-foreground">
      <div>{children}</div>
    </div>
  );
}
