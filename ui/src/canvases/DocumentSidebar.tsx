import { Check, ChevronDown, ChevronRight, Circle, FileText, Folder, Loader2, Plus, Search, Trash2, X } from "lucide-react";
import { useEffect, useState, type MouseEvent, type ReactNode } from "react";

import { Button } from "../components/ui/button";
import type { DocumentSummary } from "../lib/types";
import { cn, shownWithRow } from "../lib/utils";
import { ConfirmDelete } from "../notebook/ConfirmDelete";
import { lastPathComponent, stripNoteExtension } from "../notebook/tree";
import type { GraphNode } from "./documents";
import type { CanvasSaveState } from "./useDocuments";

interface MenuItem {
  label: string;
  run: () => void;
  destructive?: boolean;
  separator?: boolean;
}

// A menu at the pointer, kept 6 px inside the window; it closes on a choice, a press outside,
// Escape, resizing, leaving the window or scrolling.
function PointerMenu({ at, items, onClose }: { at: { x: number; y: number }; items: MenuItem[]; onClose: () => void }) {
  useEffect(() => {
    const close = () => onClose();
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    const onPress = (event: Event) => !(event.target as Element).closest?.("[data-pointer-menu]") && onClose();
    window.addEventListener("keydown", onKey);
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("resize", close);
    window.addEventListener("blur", close);
    window.addEventListener("scroll", close, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("resize", close);
      window.removeEventListener("blur", close);
      window.removeEventListener("scroll", close, true);
    };
  }, [onClose]);
  const x = Math.max(6, Math.min(at.x, window.innerWidth - 200 - 6));
  const y = Math.max(6, Math.min(at.y, window.innerHeight - items.length * 32 - 6));
  return (
    <div data-pointer-menu role="menu" className="fixed z-[200] w-48 rounded-md border bg-popover p-1 text-sm shadow-lg" style={{ left: x, top: y }}>
      {items.map((item) => (
        <div key={item.label}>
          {item.separator && <div className="-mx-1 my-1 h-px bg-border" />}
          <button
            role="menuitem"
            className={cn("block w-full rounded-sm px-2 py-1.5 text-left hover:bg-accent", item.destructive && "text-destructive")}
            onClick={() => {
              onClose();
              item.run();
            }}
          >
            {item.label}
          </button>
        </div>
      ))}
    </div>
  );
}

export interface GraphRowExtras {
  openId: string | null;
  nodes: GraphNode[];
  toggle: (id: string) => void;
  focus: (id: string) => void;
  openNote: (path: string) => void;
}

export function DocumentSidebar({
  word,
  hint,
  modeSwitch,
  documents,
  loading,
  activeId,
  saveState,
  onSelect,
  onCreate,
  onRename,
  onDelete,
  graph,
}: {
  word: "graph" | "diagram";
  hint: string;
  modeSwitch: ReactNode;
  documents: DocumentSummary[];
  loading: boolean;
  activeId: string | null;
  saveState: CanvasSaveState;
  onSelect: (id: string) => void;
  onCreate: () => void;
  onRename: (id: string, name: string) => void;
  onDelete: (id: string) => void;
  graph?: GraphRowExtras;
}) {
  const [filter, setFilter] = useState("");
  const [renaming, setRenaming] = useState<string | null>(null);
  const [pendingDelete, setPendingDelete] = useState<DocumentSummary | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; items: MenuItem[] } | null>(null);
  const needle = filter.trim().toLowerCase();
  const shown = documents.filter((entry) => entry.name.toLowerCase().includes(needle));

  const openMenu = (event: MouseEvent, items: MenuItem[]) => {
    event.preventDefault();
    event.stopPropagation();
    setMenu({ x: event.clientX, y: event.clientY, items });
  };

  const nodeRows = (graph: GraphRowExtras) =>
    graph.nodes.length === 0 ? (
      <p className="py-1 pl-8 text-xs text-muted-foreground">No nodes yet.</p>
    ) : (
      graph.nodes.map((node) => {
        const Icon = node.kind === "note" ? FileText : node.kind === "folder" ? Folder : Circle;
        const name = node.notePath ? stripNoteExtension(lastPathComponent(node.notePath)) : node.label;
        const items: MenuItem[] = [{ label: "Focus on canvas", run: () => graph.focus(node.id) }];
        if (node.kind === "note" && node.notePath) items.push({ label: "Open in editor", run: () => graph.openNote(node.notePath!) });
        return (
          <div key={node.id} data-testid="graph-node-row" className="group flex items-center gap-1 rounded-md py-0.5 pl-7 pr-1 text-xs hover:bg-accent" onContextMenu={(event) => openMenu(event, items)}>
            <button title="Focus on canvas" className="flex min-w-0 flex-1 items-center gap-1.5 text-left" onClick={() => graph.focus(node.id)}>
              <Icon className="h-3.5 w-3.5 shrink-0 text-muted-foreground" />
              <span className="truncate">{name}</span>
            </button>
            {node.kind === "note" && node.notePath && (
              <button className={cn("text-muted-foreground hover:text-foreground", shownWithRow)} onClick={() => graph.openNote(node.notePath!)}>
                Open in editor
              </button>
            )}
          </div>
        );
      })
    );

  let body: ReactNode;
  if (loading) {
    body = (
      <p className="flex items-center gap-2 p-3 text-sm text-muted-foreground">
        <Loader2 className="h-4 w-4 animate-spin" /> Loading…
      </p>
    );
  } else if (documents.length === 0) {
    body = (
      <div className="flex flex-col items-center gap-2 p-4 text-center text-sm text-muted-foreground">
        <p>No {word}s yet.</p>
        <Button size="sm" onClick={onCreate}>
          New {word}
        </Button>
      </div>
    );
  } else if (shown.length === 0) {
    body = <p className="p-3 text-sm text-muted-foreground">No {word}s match “{filter.trim()}”.</p>;
  } else {
    body = shown.map((entry) => {
      const active = entry.id === activeId;
      const nodesOpen = graph?.openId === entry.id && active;
      const toggleNodes = () => graph?.toggle(entry.id);
      const rowItems: MenuItem[] = [
        { label: `Open ${word}`, run: () => onSelect(entry.id) },
        ...(graph ? [{ label: nodesOpen ? "Collapse nodes" : "Show nodes", run: toggleNodes }] : []),
        {
          label: "Rename",
          run: () => {
            onSelect(entry.id);
            setRenaming(entry.id);
          },
        },
        { label: `Delete ${word}`, run: () => setPendingDelete(entry), destructive: true, separator: true },
      ];
      return (
        <div key={entry.id}>
          <div
            data-testid="document-row"
            data-id={entry.id}
            className={cn("group flex h-8 items-center gap-1 rounded-md px-1 text-sm hover:bg-accent", active && "bg-accent font-medium")}
            onClick={() => onSelect(entry.id)}
            onContextMenu={graph ? (event) => openMenu(event, rowItems) : undefined}
          >
            {graph && (
              <button
                title={nodesOpen ? "Collapse nodes" : "Show nodes"}
                aria-label={nodesOpen ? "Collapse nodes" : "Show nodes"}
                className="text-muted-foreground hover:text-foreground"
                onClick={(event) => {
                  event.stopPropagation();
                  toggleNodes();
                }}
              >
                {nodesOpen ? <ChevronDown className="h-3.5 w-3.5" /> : <ChevronRight className="h-3.5 w-3.5" />}
              </button>
            )}
            {renaming === entry.id ? (
              <input
                autoFocus
                data-testid="document-rename"
                defaultValue={entry.name}
                className="h-6 min-w-0 flex-1 rounded border border-input bg-background px-1 text-sm outline-none"
                onClick={(event) => event.stopPropagation()}
                onFocus={(event) => event.currentTarget.select()}
                onKeyDown={(event) => {
                  if (event.key === "Enter") {
                    onRename(entry.id, event.currentTarget.value);
                    setRenaming(null);
                  } else if (event.key === "Escape") setRenaming(null);
                }}
                onBlur={(event) => {
                  if (renaming === entry.id) onRename(entry.id, event.currentTarget.value);
                  setRenaming(null);
                }}
              />
            ) : (
              <span
                className="min-w-0 flex-1 truncate"
                title="Double-click to rename"
                onDoubleClick={(event) => {
                  event.stopPropagation();
                  setRenaming(entry.id);
                }}
              >
                {entry.name}
              </span>
            )}
            <button
              title={`Delete ${word}`}
              aria-label={`Delete ${word}`}
              className={cn("text-muted-foreground hover:text-destructive", shownWithRow)}
              onClick={(event) => {
                event.stopPropagation();
                setPendingDelete(entry);
              }}
            >
              <Trash2 className="h-3.5 w-3.5" />
            </button>
          </div>
          {graph && nodesOpen && nodeRows(graph)}
        </div>
      );
    });
  }

  return (
    <aside data-testid={`${word}-sidebar`} className="flex w-64 shrink-0 flex-col border-r">
      <div className="flex flex-col gap-2 border-b p-2">
        <div className="flex items-center gap-1">
          <div className="flex-1">{modeSwitch}</div>
          <Button size="icon-sm" variant="ghost" title={`New ${word}`} aria-label={`New ${word}`} onClick={onCreate}>
            <Plus />
          </Button>
        </div>
        {documents.length > 0 && (
          <div className="relative">
            <Search className="absolute left-2 top-1/2 h-3.5 w-3.5 -translate-y-1/2 text-muted-foreground" />
            <input
              placeholder={`Search ${word}s…`}
              spellCheck={false}
              className="h-8 w-full rounded-md border border-input bg-transparent pl-7 pr-7 text-sm focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
              value={filter}
              onChange={(event) => setFilter(event.target.value)}
            />
            {filter && (
              <button title="Clear search" aria-label="Clear search" className="absolute right-2 top-1/2 -translate-y-1/2 text-muted-foreground" onClick={() => setFilter("")}>
                <X className="h-3.5 w-3.5" />
              </button>
            )}
          </div>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-1 scrollbar-thin">{body}</div>
      <div data-testid={`${word}-footer`} className="flex items-center gap-1 border-t px-2 py-1 text-[11px] text-muted-foreground">
        {saveState === "saving" ? (
          <>
            <Loader2 className="h-3 w-3 animate-spin" /> Saving…
          </>
        ) : saveState === "saved" ? (
          <>
            <Check className="h-3 w-3" /> Saved
          </>
        ) : (
          hint
        )}
      </div>
      {menu && <PointerMenu at={menu} items={menu.items} onClose={() => setMenu(null)} />}
      <ConfirmDelete
        title={pendingDelete ? `Delete ${word}?` : null}
        onCancel={() => setPendingDelete(null)}
        onConfirm={() => {
          const entry = pendingDelete;
          setPendingDelete(null);
          if (entry) onDelete(entry.id);
        }}
      >
        <strong>{pendingDelete?.name}</strong> will be permanently deleted. Your notes are not affected.
      </ConfirmDelete>
    </aside>
  );
}
