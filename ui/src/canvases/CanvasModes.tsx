import { useEffect, useState, type ReactNode } from "react";

import { Button } from "../components/ui/button";
import { apiBridge } from "../lib/api";
import { isDesktopShell } from "../lib/bridge";
import { errorText } from "../lib/describeError";
import type { NoteNode } from "../lib/types";
import { Centered } from "../notebook/NotesMode";
import { useAppStore } from "../stores/appStore";
import { DiagramCanvas } from "./DiagramCanvas";
import { DocumentSidebar } from "./DocumentSidebar";
import {
  normalizeDiagramDocument, normalizeGraphDocument, serializeDiagramDocument, serializeGraphDocument,
  type DiagramDocument, type GraphDocument,
} from "./documents";
import { GraphCanvas, type FocusRequest } from "./GraphCanvas";
import type { NoteLink } from "./geometry";
import { useDocuments, type DocumentKind } from "./useDocuments";

const graphKind: DocumentKind<GraphDocument> = {
  word: "graph",
  defaultName: "Untitled Graph",
  list: (root) => apiBridge.notesGraphsList(root),
  read: (root, id) => apiBridge.notesGraphRead(root, id),
  write: (root, id, content) => apiBridge.notesGraphWrite(root, id, content),
  create: (root, name) => apiBridge.notesGraphCreate(root, name),
  remove: (root, id) => apiBridge.notesGraphDelete(root, id),
  normalize: normalizeGraphDocument,
  serialize: serializeGraphDocument,
};

const diagramKind: DocumentKind<DiagramDocument> = {
  word: "diagram",
  defaultName: "Untitled Diagram",
  list: (root) => apiBridge.diagramsList(root),
  read: (root, id) => apiBridge.diagramRead(root, id),
  write: (root, id, content) => apiBridge.diagramWrite(root, id, content),
  create: (root, name) => apiBridge.diagramCreate(root, name),
  remove: (root, id) => apiBridge.diagramDelete(root, id),
  normalize: normalizeDiagramDocument,
  serialize: serializeDiagramDocument,
};

// The mode's save before it is left; false keeps the page in the mode.
export type LeaveGuard = { current: (() => Promise<boolean>) | null };

function EmptyMain({ text, action, onAction }: { text: string; action: string; onAction: () => void }) {
  return (
    <Centered>
      <p>{text}</p>
      <Button className="mt-3" size="sm" onClick={onAction}>
        {action}
      </Button>
    </Centered>
  );
}

export function GraphMode({
  root,
  tree,
  modeSwitch,
  openNote,
  leaveGuard,
}: {
  root: string;
  tree: NoteNode[];
  modeSwitch: ReactNode;
  openNote: (path: string) => void;
  leaveGuard: LeaveGuard;
}) {
  const graphs = useDocuments(root, graphKind);
  const toast = useAppStore((state) => state.toast);
  const [links, setLinks] = useState<NoteLink[]>([]);
  const [openNodes, setOpenNodes] = useState<string | null>(null);
  const [focus, setFocus] = useState<FocusRequest | null>(null);
  leaveGuard.current = graphs.save;

  useEffect(() => {
    if (!root || !isDesktopShell) return;
    let current = true;
    apiBridge.notesLinks(root).then(
      (list) => current && setLinks((list as NoteLink[]) ?? []),
      (error) => current && toast({ title: "Couldn't scan note links", description: errorText(error), variant: "error" }),
    );
    return () => {
      current = false;
    };
  }, [root, toast]);

  const toggle = async (id: string) => {
    if (id !== graphs.activeId) {
      await graphs.select(id);
      setOpenNodes(id);
    } else setOpenNodes(openNodes === id ? null : id);
  };

  return (
    <div className="flex h-full min-h-0">
      <DocumentSidebar
        word="graph"
        hint="Drag between nodes to link · double-click to open/rename"
        modeSwitch={modeSwitch}
        documents={graphs.documents}
        loading={graphs.loading}
        activeId={graphs.activeId}
        saveState={graphs.saveState}
        onSelect={(id) => void graphs.select(id)}
        onCreate={() => void graphs.create()}
        onRename={graphs.rename}
        onDelete={(id) => void graphs.remove(id)}
        graph={{
          openId: openNodes,
          nodes: graphs.document?.nodes ?? [],
          toggle: (id) => void toggle(id),
          focus: (id) => setFocus({ id, nonce: Date.now() }),
          openNote,
        }}
      />
      <section className="min-w-0 flex-1">
        {!isDesktopShell ? (
          <Centered>Graphs are stored alongside your notes on disk — available when running the desktop app.</Centered>
        ) : graphs.activeId && graphs.document ? (
          <GraphCanvas key={graphs.activeId} document={graphs.document} update={graphs.update} tree={tree} links={links} openNote={openNote} focus={focus} />
        ) : (
          !graphs.loading && (
            <EmptyMain text="Create a graph to map relationships between your notes." action="New graph" onAction={() => void graphs.create()} />
          )
        )}
      </section>
    </div>
  );
}

export function DiagramMode({ root, modeSwitch, leaveGuard }: { root: string; modeSwitch: ReactNode; leaveGuard: LeaveGuard }) {
  const diagrams = useDocuments(root, diagramKind);
  leaveGuard.current = diagrams.save;
  return (
    <div className="flex h-full min-h-0">
      <DocumentSidebar
        word="diagram"
        hint="Add shapes, drag between them to connect · double-click to label"
        modeSwitch={modeSwitch}
        documents={diagrams.documents}
        loading={diagrams.loading}
        activeId={diagrams.activeId}
        saveState={diagrams.saveState}
        onSelect={(id) => void diagrams.select(id)}
        onCreate={() => void diagrams.create()}
        onRename={diagrams.rename}
        onDelete={(id) => void diagrams.remove(id)}
      />
      <section className="min-w-0 flex-1">
        {!isDesktopShell ? (
          <Centered>Diagrams are stored alongside your notes on disk — available when running the desktop app.</Centered>
        ) : diagrams.activeId && diagrams.document ? (
          <DiagramCanvas key={diagrams.activeId} document={diagrams.document} update={diagrams.update} />
        ) : (
          !diagrams.loading && (
            <EmptyMain text="Create a diagram to sketch architecture, flows and schemas." action="New diagram" onAction={() => void diagrams.create()} />
          )
        )}
      </section>
    </div>
  );
}
