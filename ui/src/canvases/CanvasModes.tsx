import { useEffect, useState, type ReactNode } from "react";

import { Button } from "../components/ui/button";
import { useFailToast } from "../hooks/useFailToast";
import { apiBridge } from "../lib/api";
import { isDesktopShell } from "../lib/bridge";
import type { NoteLink, NoteNode } from "../lib/types";
import { Centered } from "../notebook/NotesMode";
import { DiagramCanvas } from "./DiagramCanvas";
import { DocumentSidebar, type GraphRowExtras } from "./DocumentSidebar";
import {
  normalizeDiagramDocument, normalizeGraphDocument, serializeDiagramDocument, serializeGraphDocument,
  type DiagramDocument, type GraphDocument,
} from "./documents";
import { GraphCanvas, type FocusRequest } from "./GraphCanvas";
import { useDocuments, type DocumentKind, type Documents } from "./useDocuments";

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

// A mode's document list beside its canvas; without the desktop program, or without a document,
// the main area says why.
function DocumentMode<D extends { name: string }>({
  documents,
  word,
  hint,
  modeSwitch,
  leaveGuard,
  graph,
  unavailableText,
  emptyText,
  children,
}: {
  documents: Documents<D>;
  word: "graph" | "diagram";
  hint: string;
  modeSwitch: ReactNode;
  leaveGuard: LeaveGuard;
  graph?: GraphRowExtras;
  unavailableText: string;
  emptyText: string;
  children: (document: D, id: string) => ReactNode;
}) {
  leaveGuard.current = documents.save;
  return (
    <div className="flex h-full min-h-0">
      <DocumentSidebar
        word={word}
        hint={hint}
        modeSwitch={modeSwitch}
        documents={documents.documents}
        loading={documents.loading}
        activeId={documents.activeId}
        saveState={documents.saveState}
        onSelect={(id) => void documents.select(id)}
        onCreate={() => void documents.create()}
        onRename={documents.rename}
        onDelete={(id) => void documents.remove(id)}
        graph={graph}
      />
      <section className="min-w-0 flex-1">
        {!isDesktopShell ? (
          <Centered>{unavailableText}</Centered>
        ) : documents.activeId && documents.document ? (
          children(documents.document, documents.activeId)
        ) : (
          !documents.loading && <EmptyMain text={emptyText} action={`New ${word}`} onAction={() => void documents.create()} />
        )}
      </section>
    </div>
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
  const fail = useFailToast();
  const [links, setLinks] = useState<NoteLink[]>([]);
  const [openNodes, setOpenNodes] = useState<string | null>(null);
  const [focus, setFocus] = useState<FocusRequest | null>(null);

  useEffect(() => {
    if (!root || !isDesktopShell) return;
    let current = true;
    apiBridge.notesLinks(root).then(
      (list) => current && setLinks(list ?? []),
      (error) => current && fail("Couldn't scan note links", error),
    );
    return () => {
      current = false;
    };
  }, [root, fail]);

  const toggle = async (id: string) => {
    if (id !== graphs.activeId) {
      await graphs.select(id);
      setOpenNodes(id);
    } else setOpenNodes(openNodes === id ? null : id);
  };

  return (
    <DocumentMode
      documents={graphs}
      word="graph"
      hint="Drag between nodes to link · double-click to open/rename"
      modeSwitch={modeSwitch}
      leaveGuard={leaveGuard}
      graph={{
        openId: openNodes,
        nodes: graphs.document?.nodes ?? [],
        toggle: (id) => void toggle(id),
        focus: (id) => setFocus({ id, nonce: Date.now() }),
        openNote,
      }}
      unavailableText="Graphs are stored alongside your notes on disk — available when running the desktop app."
      emptyText="Create a graph to map relationships between your notes."
    >
      {(document, id) => <GraphCanvas key={id} document={document} update={graphs.update} tree={tree} links={links} openNote={openNote} focus={focus} />}
    </DocumentMode>
  );
}

export function DiagramMode({ root, modeSwitch, leaveGuard }: { root: string; modeSwitch: ReactNode; leaveGuard: LeaveGuard }) {
  const diagrams = useDocuments(root, diagramKind);
  return (
    <DocumentMode
      documents={diagrams}
      word="diagram"
      hint="Add shapes, drag between them to connect · double-click to label"
      modeSwitch={modeSwitch}
      leaveGuard={leaveGuard}
      unavailableText="Diagrams are stored alongside your notes on disk — available when running the desktop app."
      emptyText="Create a diagram to sketch architecture, flows and schemas."
    >
      {(document, id) => <DiagramCanvas key={id} document={document} update={diagrams.update} />}
    </DocumentMode>
  );
}
