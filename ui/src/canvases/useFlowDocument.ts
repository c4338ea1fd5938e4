// What the graph and diagram canvases share: the canvas's own node and edge lists, mirrored in
// refs so that the handlers of one gesture see each other's changes; the copy of those lists
// into the document once the gesture is over; and the handlers every canvas gives React Flow.
import {
  ConnectionMode, applyEdgeChanges, applyNodeChanges, useReactFlow, type Connection, type Edge, type Node, type ReactFlowProps,
} from "@xyflow/react";
import { useRef, useState } from "react";

import { makeCanvasId, type GraphEdge } from "./documents";
import { arrow, fromFlowEdge, toFlowEdge } from "./flowEdges";

export interface FlowDocumentOptions<N> {
  canvas: "graph" | "diagram";
  toFlowNode: (node: N) => Node;
  fromFlowNode: (node: Node) => N;
  // Edges drawn from elsewhere (the graph's automatic links): the canvas never keeps or changes them.
  isDerivedEdge?: (id: string) => boolean;
  allowSelfLinks?: boolean;
}

const ownedByDocument = () => false;

export function useFlowDocument<N, D extends { nodes: N[]; edges: GraphEdge[] }>(
  document: D,
  update: (change: (current: D) => D) => void,
  { canvas, toFlowNode, fromFlowNode, isDerivedEdge = ownedByDocument, allowSelfLinks = false }: FlowDocumentOptions<N>,
) {
  const flow = useReactFlow();
  const container = useRef<HTMLDivElement>(null);
  const [nodes, setNodes] = useState<Node[]>(() => document.nodes.map(toFlowNode));
  const [edges, setEdges] = useState<Edge[]>(() => document.edges.map(toFlowEdge));
  const [fitOnOpen] = useState(() => document.nodes.length > 0);
  const nodesRef = useRef(nodes);
  const edgesRef = useRef(edges);

  const changeNodes = (change: (list: Node[]) => Node[]) => {
    nodesRef.current = change(nodesRef.current);
    setNodes(nodesRef.current);
  };
  const changeEdges = (change: (list: Edge[]) => Edge[]) => {
    edgesRef.current = change(edgesRef.current).filter((edge) => !isDerivedEdge(edge.id));
    setEdges(edgesRef.current);
  };

  const writeBack = () =>
    queueMicrotask(() =>
      update((current) => ({ ...current, nodes: nodesRef.current.map(fromFlowNode), edges: edgesRef.current.map(fromFlowEdge) })),
    );

  // The middle of the visible canvas, in canvas coordinates.
  const centre = () => {
    const rect = container.current?.getBoundingClientRect();
    const x = rect ? rect.left + rect.width / 2 : window.innerWidth / 2;
    const y = rect ? rect.top + rect.height / 2 : window.innerHeight / 2;
    return flow.screenToFlowPosition({ x, y });
  };

  // A new node comes in as the only one selected.
  const addSelectedNode = (node: N) => {
    changeNodes((list) => [...list.map((item) => ({ ...item, selected: false })), { ...toFlowNode(node), selected: true }]);
    writeBack();
  };

  const connect = ({ source, target, sourceHandle: fromHandle, targetHandle: toHandle }: Connection) => {
    const sourceHandle = fromHandle ?? null;
    const targetHandle = toHandle ?? null;
    if (source === target && !allowSelfLinks) return;
    if (edgesRef.current.some((edge) => edge.source === source && edge.target === target && (edge.sourceHandle ?? null) === sourceHandle && (edge.targetHandle ?? null) === targetHandle)) return;
    changeEdges((list) => [...list, toFlowEdge({ id: makeCanvasId("e", canvas), source, target, sourceHandle, targetHandle })]);
    writeBack();
  };

  const relabelNode = (id: string, label: string) => {
    changeNodes((list) => list.map((node) => (node.id === id ? { ...node, data: { ...node.data, label } } : node)));
    writeBack();
  };
  const relabelEdge = (id: string, label: string | undefined) => {
    changeEdges((list) => list.map((edge) => (edge.id === id ? { ...edge, data: { ...edge.data, label } } : edge)));
    writeBack();
  };

  const fitView = () => void flow.fitView({ padding: 0.2, duration: 300 });

  const flowProps = {
    nodes,
    edges,
    connectionMode: ConnectionMode.Loose,
    proOptions: { hideAttribution: true },
    colorMode: window.document.documentElement.classList.contains("dark") ? "dark" : "light",
    defaultEdgeOptions: { markerEnd: arrow },
    // Fitting an empty canvas would refit, and move, once the first node appears.
    fitView: fitOnOpen,
    onNodesChange: (changes) => changeNodes((list) => applyNodeChanges(changes, list)),
    onEdgesChange: (changes) => changeEdges((list) => applyEdgeChanges(changes.filter((change) => !("id" in change) || !isDerivedEdge(change.id)), list)),
    onNodesDelete: (deleted) => {
      const gone = new Set(deleted.map((node) => node.id));
      changeEdges((list) => list.filter((edge) => !gone.has(edge.source) && !gone.has(edge.target)));
      writeBack();
    },
    onEdgesDelete: writeBack,
    onNodeDragStop: writeBack,
    onConnect: connect,
  } satisfies ReactFlowProps;

  return { flow, container, nodes, edges, nodesRef, edgesRef, changeNodes, changeEdges, writeBack, centre, addSelectedNode, relabelNode, relabelEdge, fitView, flowProps };
}

// What the drawing surface takes from it; the same for every kind of node.
export type FlowDocument = Pick<ReturnType<typeof useFlowDocument>, "container" | "edges" | "flowProps" | "relabelEdge">;
