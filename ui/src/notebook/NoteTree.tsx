import { ChevronDown, ChevronRight, FileText, Folder, FolderOpen, MoreHorizontal } from "lucide-react";
import { useEffect, useRef, useState, type DragEvent, type MutableRefObject } from "react";

import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/ui/dropdown";
import type { NoteNode } from "../lib/types";
import { cn } from "../lib/utils";
import { stripNoteExtension } from "./tree";

export interface NoteTreeProps {
  nodes: NoteNode[];
  highlighted: string | null;
  forceOpen: boolean;
  dragSlot: MutableRefObject<string | null>;
  onSelect: (node: NoteNode) => void;
  onNewNote: (folder: string) => void;
  onNewFolder: (folder: string) => void;
  onRename: (node: NoteNode, name: string) => void;
  // `control` is the row's menu button, which goes with the row.
  onDelete: (node: NoteNode, control: HTMLElement | null) => void;
  onMove: (path: string, folder: string | null) => void;
  expanded: Record<string, boolean>;
  setExpanded: (path: string, open: boolean) => void;
}

function RenameField({ initial, onDone }: { initial: string; onDone: (name: string | null) => void }) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const finish = (name: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(name);
  };
  return (
    <input
      ref={ref}
      data-testid="rename-field"
      defaultValue={initial}
      spellCheck={false}
      className="h-6 min-w-0 flex-1 rounded border border-input bg-background px-1 text-sm focus-visible:outline-none"
      onClick={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        if (event.key === "Enter") finish(event.currentTarget.value);
        else if (event.key === "Escape") finish(null);
      }}
      onBlur={(event) => finish(event.currentTarget.value)}
    />
  );
}

function TreeRow({ node, level, props }: { node: NoteNode; level: number; props: NoteTreeProps }) {
  const [renaming, setRenaming] = useState(false);
  const [dropTarget, setDropTarget] = useState(false);
  const actions = useRef<HTMLButtonElement>(null);
  const name = node.isDir ? node.name : stripNoteExtension(node.name);
  const open = props.forceOpen || (props.expanded[node.path] ?? level === 0);

  const commitRename = (value: string | null) => {
    setRenaming(false);
    const trimmed = value?.trim() ?? "";
    if (trimmed && trimmed !== name) props.onRename(node, trimmed);
  };

  const folderDrop = node.isDir
    ? {
        onDragOver: (event: DragEvent) => {
          event.preventDefault();
          setDropTarget(true);
        },
        onDragLeave: () => setDropTarget(false),
        onDrop: (event: DragEvent) => {
          event.preventDefault();
          event.stopPropagation();
          setDropTarget(false);
          const dragged = props.dragSlot.current;
          props.dragSlot.current = null;
          if (!dragged || dragged === node.path) return;
          props.setExpanded(node.path, true);
          props.onMove(dragged, node.path);
        },
      }
    : {};

  return (
    <li>
      <div
        data-testid="note-row"
        data-path={node.path}
        data-kind={node.isDir ? "folder" : "note"}
        draggable={!renaming}
        onDragStart={(event) => {
          props.dragSlot.current = node.path;
          event.dataTransfer.setData("text/plain", node.path);
          event.dataTransfer.effectAllowed = "move";
        }}
        onDragEnd={() => {
          props.dragSlot.current = null;
        }}
        {...folderDrop}
        className={cn(
          "group flex h-7 cursor-pointer items-center gap-1 rounded-md pr-1 text-sm hover:bg-accent",
          props.highlighted === node.path && "bg-accent font-medium",
          dropTarget && "bg-primary/15 ring-1 ring-primary",
        )}
        style={{ paddingLeft: level * 12 + 4 }}
        onClick={() => !renaming && props.onSelect(node)}
        onDoubleClick={(event) => {
          event.stopPropagation();
          setRenaming(true);
        }}
      >
        {node.isDir ? (
          <>
            {open ? <ChevronDown className="h-3.5 w-3.5 shrink-0" /> : <ChevronRight className="h-3.5 w-3.5 shrink-0" />}
            {open ? <FolderOpen className="h-4 w-4 shrink-0 text-primary" /> : <Folder className="h-4 w-4 shrink-0 text-primary" />}
          </>
        ) : (
          <FileText className="ml-[18px] h-4 w-4 shrink-0 text-muted-foreground" />
        )}
        {renaming ? (
          <RenameField initial={name} onDone={commitRename} />
        ) : (
          <span className="min-w-0 flex-1 truncate" data-testid="note-row-name">
            {name}
          </span>
        )}
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <button
              ref={actions}
              data-row-control=""
              aria-label="Note actions"
              title="Note actions"
              className="shrink-0 rounded p-0.5 text-muted-foreground opacity-0 hover:text-foreground focus:opacity-100 group-hover:opacity-100 data-[state=open]:opacity-100"
              onClick={(event) => event.stopPropagation()}
            >
              <MoreHorizontal className="h-4 w-4" />
            </button>
          </DropdownMenuTrigger>
          <DropdownMenuContent className="min-w-[10rem]" onClick={(event) => event.stopPropagation()}>
            {node.isDir && (
              <>
                <DropdownMenuItem
                  onSelect={() => {
                    props.setExpanded(node.path, true);
                    props.onNewNote(node.path);
                  }}
                >
                  New note
                </DropdownMenuItem>
                <DropdownMenuItem
                  onSelect={() => {
                    props.setExpanded(node.path, true);
                    props.onNewFolder(node.path);
                  }}
                >
                  New folder
                </DropdownMenuItem>
              </>
            )}
            <DropdownMenuItem onSelect={() => setTimeout(() => setRenaming(true), 0)}>Rename</DropdownMenuItem>
            <DropdownMenuItem destructive onSelect={() => props.onDelete(node, actions.current)}>
              Delete
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
      {node.isDir && open && (node.children?.length ?? 0) > 0 && (
        <ul>
          {node.children!.map((child) => (
            <TreeRow key={child.path} node={child} level={level + 1} props={props} />
          ))}
        </ul>
      )}
    </li>
  );
}

// Dropping anywhere but on a folder row moves the dragged item to the notes folder's root.
export function NoteTree(props: NoteTreeProps) {
  const [dragOver, setDragOver] = useState(false);
  return (
    <ul
      data-testid="note-tree"
      className={cn("min-h-full rounded-md p-1 pb-16", dragOver && "outline outline-2 outline-primary/50")}
      onDragOver={(event) => {
        event.preventDefault();
        setDragOver(true);
      }}
      onDragLeave={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragOver(false);
      }}
      onDrop={(event) => {
        event.preventDefault();
        setDragOver(false);
        const dragged = props.dragSlot.current;
        props.dragSlot.current = null;
        if (dragged) props.onMove(dragged, null);
      }}
    >
      {props.nodes.map((node) => (
        <TreeRow key={node.path} node={node} level={0} props={props} />
      ))}
    </ul>
  );
}
