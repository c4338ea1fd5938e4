import { FilePlus, FolderPlus, RefreshCw, Search, Upload, X } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Link } from "react-router";

import { Button } from "../components/ui/button";
import { keepKeyboardInList } from "../lib/keyboardFocus";
import type { NoteNode } from "../lib/types";
import { ConfirmDelete } from "./ConfirmDelete";
import { NoteEditor, type EditorMode } from "./NoteEditor";
import { NoteTree } from "./NoteTree";
import { filterTree, lastPathComponent, parentFolder, stripNoteExtension } from "./tree";
import type { NotesFolder } from "./useNotesFolder";

export function NotesMode({
  notesFolder,
  modeSwitch,
  folderRequest,
}: {
  notesFolder: NotesFolder;
  modeSwitch: ReactNode;
  folderRequest?: { folder: string; nonce: number } | null;
}) {
  const [editorMode, setEditorMode] = useState<EditorMode>("split");
  const [pending, setPending] = useState<{ node: NoteNode; control: HTMLElement | null } | null>(null);
  const pendingDelete = pending?.node ?? null;
  const [folder, setFolder] = useState("");
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const [filter, setFilter] = useState("");
  const [expanded, setExpandedState] = useState<Record<string, boolean>>({});
  const dragSlot = useRef<string | null>(null);
  const viaTree = useRef<string | null>(null);

  // The highlight and the current folder follow the open note however it was opened.
  useEffect(() => {
    if (!notesFolder.activePath || viaTree.current === notesFolder.activePath) return;
    setHighlighted(notesFolder.activePath);
    setFolder(parentFolder(notesFolder.activePath));
  }, [notesFolder.activePath]);

  useEffect(() => {
    if (folderRequest) setFolder(folderRequest.folder);
  }, [folderRequest]);

  const folderLabel = folder && folder !== notesFolder.root ? lastPathComponent(folder) : "vault";
  const shown = filterTree(notesFolder.tree, filter);
  const setExpanded = (path: string, open: boolean) => setExpandedState((current) => ({ ...current, [path]: open }));

  const onSelect = (node: NoteNode) => {
    setHighlighted(node.path);
    if (node.isDir) {
      setFolder(node.path);
      setExpanded(node.path, !(expanded[node.path] ?? notesFolder.tree.some((top) => top.path === node.path)));
      return;
    }
    setFolder(parentFolder(node.path));
    viaTree.current = node.path;
    void notesFolder.selectNote(node.path);
  };

  const iconButton = (tip: string, onClick: () => void, icon: ReactNode, listOwn = false) => (
    <Button variant="ghost" size="icon-sm" title={tip} aria-label={tip} onClick={onClick} disabled={!notesFolder.available} data-list-own-button={listOwn ? "" : undefined}>
      {icon}
    </Button>
  );

  let body: ReactNode;
  if (notesFolder.loading) {
    body = (
      <div className="flex flex-col gap-2 p-2">
        {[0, 1, 2, 3].map((row) => (
          <div key={row} className="h-6 animate-pulse rounded bg-muted" />
        ))}
      </div>
    );
  } else if (notesFolder.tree.length === 0) {
    body = (
      <div className="flex flex-col items-center gap-2 p-4 text-center text-sm text-muted-foreground">
        <p>No notes yet.</p>
        <Button size="sm" onClick={() => void notesFolder.createNote(notesFolder.root)} disabled={!notesFolder.available} data-list-own-button="">
          Create your first note
        </Button>
        <Button size="sm" variant="outline" onClick={() => void notesFolder.importFiles()} disabled={!notesFolder.available}>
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
        onNewNote={(parent) => void notesFolder.createNote(parent)}
        onNewFolder={(parent) => void notesFolder.createFolder(parent)}
        onRename={(node, name) => void notesFolder.rename(node.path, name)}
        onDelete={(node, control) => setPending({ node, control })}
        onMove={(path, destination) => void notesFolder.moveNode(path, destination)}
      />
    );
  }

  const title = notesFolder.activePath ? stripNoteExtension(lastPathComponent(notesFolder.activePath)) : "";
  const deleteName = pendingDelete ? (pendingDelete.isDir ? pendingDelete.name : stripNoteExtension(pendingDelete.name)) : "";

  return (
    <div className="flex h-full min-h-0">
      <aside data-testid="notes-sidebar" data-row-list="" className="flex w-64 shrink-0 flex-col border-r">
        <div className="flex flex-col gap-2 border-b p-2">
          {modeSwitch}
          <div className="flex items-center justify-end gap-0.5">
            {iconButton(`New note in ${folderLabel}`, () => void notesFolder.createNote(folder || notesFolder.root), <FilePlus />, true)}
            {iconButton(`New folder in ${folderLabel}`, () => void notesFolder.createFolder(folder || notesFolder.root), <FolderPlus />)}
            {iconButton("Import files from disk", () => void notesFolder.importFiles(), <Upload />)}
            {iconButton("Refresh", () => void notesFolder.refresh(), <RefreshCw />)}
          </div>
          {notesFolder.tree.length > 0 && (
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
        <div data-testid="notes-root" className="truncate border-t px-2 py-1 text-[11px] text-muted-foreground" title={notesFolder.root}>
          {notesFolder.root}
        </div>
      </aside>
      <section className="min-w-0 flex-1">
        {!notesFolder.available ? (
          <Centered>Notes are stored as real Markdown files on disk — available when running the desktop app.</Centered>
        ) : notesFolder.activePath ? (
          <NoteEditor
            root={notesFolder.root}
            path={notesFolder.activePath}
            title={title}
            draft={notesFolder.draft}
            saveState={notesFolder.saveState}
            mode={editorMode}
            setMode={setEditorMode}
            setDraft={notesFolder.setDraft}
            saveNow={notesFolder.saveNow}
            pickImage={notesFolder.pickImage}
            saveImageBytes={notesFolder.saveImageBytes}
            assetDataUrl={notesFolder.assetDataUrl}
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
        onCancel={() => setPending(null)}
        onConfirm={() => {
          setPending(null);
          if (!pending) return;
          // The dialog hands the keyboard back to the row's menu button, which goes with the row.
          keepKeyboardInList(pending.control);
          void notesFolder.remove(pending.node.path);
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
