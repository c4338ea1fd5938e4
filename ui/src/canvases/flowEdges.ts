// A stored edge as React Flow draws it (an arrow with an editable label), and back.
import { MarkerType, type Edge } from "@xyflow/react";

import type { GraphEdge } from "./documents";

export const arrow = { type: MarkerType.ArrowClosed };

export const toFlowEdge = (edge: GraphEdge): Edge => ({
  id: edge.id,
  source: edge.source,
  target: edge.target,
  sourceHandle: edge.sourceHandle,
  targetHandle: edge.targetHandle,
  type: "editable",
  markerEnd: arrow,
  data: { label: edge.label },
});

export const fromFlowEdge = (edge: Edge): GraphEdge => ({
  id: edge.id,
  source: edge.source,
  target: edge.target,
  sourceHandle: edge.sourceHandle ?? null,
  targetHandle: edge.targetHandle ?? null,
  label: typeof edge.data?.label === "string" ? edge.data.label : undefined,
});
