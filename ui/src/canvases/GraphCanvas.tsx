import type { Edge, Node } from "@xyflow/react";
import { Lightbulb, Maximize, Network, Plus } from "lucide-react";
import { useEffect, useMemo, useState } from "react";

import { Button } from "../components/ui/button";
import type { NoteLink, NoteNode } from "../lib/types";
import { cn } from "../lib/utils";
import { flattenNotes, stripNoteExtension } from "../notebook/tree";
import { BubbleActions, BubbleNode, type BubbleData } from "./BubbleNode";
import { isAutoEdgeId, makeCanvasId, type GraphDocument, type GraphNode } from "./documents";
import { EditableEdge, FloatingEdge } from "./EditableEdge";
import { arrow, fromFlowEdge, toFlowEdge } from "./flowEdges";
import { FlowSurface, withOwnFlow } from "./FlowSurface";
import { autoLinks, placeGraphNode } from "./geometry";
import { useFlowDocument } from "./useFlowDocument";
import "./canvases.css";

const nodeTypes = { bubble: BubbleNode };
const edgeTypes = { editable: EditableEdge, floating: FloatingEdge };

export interface FocusRequest {
  id: string;
  nonce: number;
}

interface Props {
  document: GraphDocument;
  update: (change: (current: GraphDocument) => GraphDocument) => void;
  tree: NoteNode[];
  links: NoteLink[];
  openNote: (path: string) => void;
  focus: FocusRequest | null;
}

const toFlowNode = (node: GraphNode): Node => ({
  id: node.id,
  type: "bubble",
  position: { x: node.x, y: node.y },
  data: { kind: node.kind, label: node.label, notePath: node.notePath, color: node.color } satisfies BubbleData,
});

const fromFlowNode = (node: Node): GraphNode => {
  const data = node.data as BubbleData;
  return { id: node.id, kind: data.kind, label: data.label, notePath: data.notePath, x: node.position.x, y: node.position.y, color: data.color };
};

interface Menu {
  x: number;
  y: number;
  nodeId: string;
  linking: boolean;
}

function TreeMenu({ tree, onChoose }: { tree: NoteNode[]; onChoose: (node: NoteNode) => void }) {
  const rows: [NoteNode, number][] = [];
  const walk = (nodes: NoteNode[], level: number) =>
    nodes.forEach((node) => {
      rows.push([node, level]);
      walk(node.children ?? [], level + 1);
    });
  walk(tree, 0);
  if (rows.length === 0) return <p className="px-2 py-1.5 text-sm text-muted-foreground">Vault is empty</p>;
  return (
    <>
      {rows.map(([node, level]) => (
        <button
          key={node.path}
          role="menuitem"
          className="block w-full truncate rounded-sm py-1 pr-2 text-left text-sm hover:bg-accent"
          style={{ paddingLeft: 8 + level * 14 }}
          onClick={() => onChoose(node)}
        >
          {node.isDir ? node.name : stripNoteExtension(node.name)}
        </button>
      ))}
    </>
  );
}

function Canvas({ document, update, tree, links, openNote, focus }: Props) {
  const canvas = useFlowDocument(document, update, { canvas: "graph", toFlowNode, fromFlowNode, isDerivedEdge: isAutoEdgeId });
  const { flow, container, nodes, edges, nodesRef, edgesRef, changeNodes, changeEdges, writeBack } = canvas;
  const [menu, setMenu] = useState<Menu | null>(null);
  const [notesFolderMenu, setNotesFolderMenu] = useState(false);
  const [noteQuery, setNoteQuery] = useState("");

  const addNode = (node: Omit<GraphNode, "id" | "x" | "y">, at?: { x: number; y: number }) => {
    const position = at ?? placeGraphNode(canvas.centre(), nodesRef.current.length);
    const created: GraphNode = { ...node, id: makeCanvasId("n", "graph"), ...position };
    canvas.addSelectedNode(created);
    return created.id;
  };

  const linkToNote = (nodeId: string, note: NoteNode) => {
    setMenu(null);
    const existing = nodesRef.current.find((node) => (node.data as BubbleData).notePath === note.path);
    let target = existing?.id;
    if (!target) {
      const from = nodesRef.current.find((node) => node.id === nodeId);
      target = addNode(
        { kind: "note", label: stripNoteExtension(note.name), notePath: note.path },
        from ? { x: from.position.x + 220, y: from.position.y + 40 } : undefined,
      );
    }
    if (target === nodeId || edgesRef.current.some((edge) => edge.source === nodeId && edge.target === target)) return;
    changeEdges((list) => [...list, toFlowEdge({ id: makeCanvasId("e", "graph"), source: nodeId, target: target!, sourceHandle: "right", targetHandle: "left" })]);
    writeBack();
  };

  useEffect(() => {
    if (!focus) return;
    const node = nodesRef.current.find((item) => item.id === focus.id);
    if (!node) return;
    changeNodes((list) => list.map((item) => ({ ...item, selected: item.id === focus.id })));
    void flow.setCenter(node.position.x + 60, node.position.y + 20, { zoom: 1.2, duration: 350 });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focus]);

  useEffect(() => {
    if (!menu && !notesFolderMenu) return;
    const close = () => {
      setMenu(null);
      setNotesFolderMenu(false);
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && close();
    const onPress = (event: Event) => !(event.target as Element).closest?.("[data-canvas-menu]") && close();
    window.addEventListener("keydown", onKey);
    window.addEventListener("mousedown", onPress, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("mousedown", onPress, true);
    };
  }, [menu, notesFolderMenu]);

  const autoEdges = useMemo<Edge[]>(() => {
    if (!document.settings.showAutoLinks) return [];
    return autoLinks(nodes.map(fromFlowNode), edges.map(fromFlowEdge), links).map((link) => ({
      ...link,
      type: "floating",
      animated: true,
      selectable: false,
      deletable: false,
      focusable: false,
      markerEnd: arrow,
      style: { strokeDasharray: "4 4", opacity: 0.5, stroke: "hsl(var(--muted-foreground))" },
    }));
  }, [document.settings.showAutoLinks, nodes, edges, links]);

  const menuNode = menu ? nodesRef.current.find((node) => node.id === menu.nodeId) : null;
  const menuData = menuNode?.data as BubbleData | undefined;
  const notes = flattenNotes(tree).filter((note) => stripNoteExtension(note.name).toLowerCase().includes(noteQuery.trim().toLowerCase()));

  return (
    <BubbleActions.Provider value={{ openNote, commitLabel: canvas.relabelNode }}>
      <FlowSurface
        canvas={canvas}
        testId="graph-canvas"
        edges={[...edges, ...autoEdges]}
        nodeTypes={nodeTypes}
        edgeTypes={edgeTypes}
        onNodeContextMenu={(event, node) => {
          event.preventDefault();
          const rect = container.current!.getBoundingClientRect();
          setNoteQuery("");
          setMenu({ x: Math.min(event.clientX - rect.left, rect.width - 240), y: Math.min(event.clientY - rect.top, rect.height - 200), nodeId: node.id, linking: false });
        }}
        onPaneClick={() => {
          setMenu(null);
          setNotesFolderMenu(false);
        }}
        onMoveStart={() => setMenu(null)}
      >
        <div className="absolute left-3 top-3 z-10 flex gap-1 rounded-md border bg-card/90 p-1 shadow-sm">
          <div className="relative" data-canvas-menu>
            <Button size="sm" variant="ghost" title="Add an existing note or folder from the vault" onClick={() => setNotesFolderMenu(!notesFolderMenu)}>
              <Plus />
              From vault
            </Button>
            {notesFolderMenu && (
              <div role="menu" data-testid="vault-menu" className="absolute left-0 top-9 z-20 max-h-80 w-64 overflow-y-auto rounded-md border bg-popover p-1 shadow-lg">
                <TreeMenu
                  tree={tree}
                  onChoose={(node) => {
                    setNotesFolderMenu(false);
                    addNode({ kind: node.isDir ? "folder" : "note", label: node.isDir ? node.name : stripNoteExtension(node.name), notePath: node.path });
                  }}
                />
              </div>
            )}
          </div>
          <Button size="sm" variant="ghost" title="Add a free node" onClick={() => addNode({ kind: "free", label: "New idea" })}>
            <Lightbulb />
            Idea
          </Button>
          <Button
            size="sm"
            variant={document.settings.showAutoLinks ? "secondary" : "ghost"}
            title="Toggle auto-links from [[wiki-links]]"
            aria-pressed={document.settings.showAutoLinks}
            onClick={() => update((current) => ({ ...current, settings: { showAutoLinks: !current.settings.showAutoLinks } }))}
          >
            <Network />
            Auto-links
          </Button>
          <Button size="sm" variant="ghost" title="Fit view" onClick={canvas.fitView}>
            <Maximize />
            Fit view
          </Button>
        </div>
        {menu && menuNode && (
          <div
            role="menu"
            data-canvas-menu
            data-testid="graph-node-menu"
            className="absolute z-20 w-60 rounded-md border bg-popover p-1 text-sm shadow-lg"
            style={{ left: Math.max(0, menu.x), top: Math.max(0, menu.y) }}
          >
            {menu.linking ? (
              <div className="flex flex-col gap-1">
                <input
                  autoFocus
                  placeholder="Find a note…"
                  className="h-8 rounded border border-input bg-transparent px-2 text-sm outline-none"
                  value={noteQuery}
                  onChange={(event) => setNoteQuery(event.target.value)}
                />
                <div className="max-h-56 overflow-y-auto">
                  {notes.length === 0 ? (
                    <p className="px-2 py-1.5 text-muted-foreground">No notes found</p>
                  ) : (
                    notes.map((note) => (
                      <button key={note.path} role="menuitem" className="block w-full truncate rounded-sm px-2 py-1 text-left hover:bg-accent" onClick={() => linkToNote(menu.nodeId, note)}>
                        {stripNoteExtension(note.name)}
                      </button>
                    ))
                  )}
                </div>
              </div>
            ) : (
              <>
                <button role="menuitem" className="block w-full rounded-sm px-2 py-1.5 text-left hover:bg-accent" onClick={() => setMenu({ ...menu, linking: true })}>
                  Link to note…
                </button>
                {menuData?.kind === "note" && menuData.notePath && (
                  <button role="menuitem" className="block w-full rounded-sm px-2 py-1.5 text-left hover:bg-accent" onClick={() => openNote(menuData.notePath!)}>
                    Open in editor
                  </button>
                )}
                <button
                  role="menuitem"
                  className={cn("block w-full rounded-sm px-2 py-1.5 text-left text-destructive hover:bg-accent")}
                  onClick={() => {
                    const id = menu.nodeId;
                    setMenu(null);
                    changeNodes((list) => list.filter((node) => node.id !== id));
                    changeEdges((list) => list.filter((edge) => edge.source !== id && edge.target !== id));
                    writeBack();
                  }}
                >
                  Remove from graph
                </button>
              </>
            )}
          </div>
        )}
      </FlowSurface>
    </BubbleActions.Provider>
  );
}

export const GraphCanvas = withOwnFlow(Canvas);
