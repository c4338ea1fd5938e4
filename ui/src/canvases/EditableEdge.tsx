import { BaseEdge, EdgeLabelRenderer, getBezierPath, useInternalNode, type EdgeProps } from "@xyflow/react";
import { createContext, useContext, useState } from "react";

import { cn } from "../lib/utils";
import { borderPoint } from "./geometry";
import { LabelInput } from "./LabelInput";

// What an edge needs from its canvas: committing a label.
export const EdgeActions = createContext<{ setLabel: (id: string, label: string | undefined) => void }>({ setLabel: () => {} });

export function EditableEdge(props: EdgeProps) {
  const { id, sourceX, sourceY, targetX, targetY, sourcePosition, targetPosition, markerEnd, style, selected } = props;
  const label = typeof props.data?.label === "string" ? props.data.label : "";
  const { setLabel } = useContext(EdgeActions);
  const [editing, setEditing] = useState(false);
  const [hover, setHover] = useState(false);
  const [path, labelX, labelY] = getBezierPath({ sourceX, sourceY, sourcePosition, targetX, targetY, targetPosition });
  const commit = (value: string) => {
    setEditing(false);
    const trimmed = value.trim();
    if (trimmed !== label) setLabel(id, trimmed || undefined);
  };
  return (
    <>
      <BaseEdge path={path} markerEnd={markerEnd} style={style} />
      <EdgeLabelRenderer>
        <div
          className="nodrag nopan absolute text-xs"
          style={{ transform: `translate(-50%, -50%) translate(${labelX}px, ${labelY}px)`, pointerEvents: "all" }}
          onMouseEnter={() => setHover(true)}
          onMouseLeave={() => setHover(false)}
        >
          {editing ? (
            <LabelInput
              data-testid="edge-label-field"
              placeholder="label"
              value={label}
              className="h-6 w-28 rounded border border-input bg-background px-1 text-xs outline-none"
              onCommit={commit}
              onCancel={() => setEditing(false)}
            />
          ) : label ? (
            <span
              data-testid="edge-label"
              title="Double-click to edit"
              className="rounded bg-background px-1.5 py-0.5 shadow-sm ring-1 ring-border"
              onDoubleClick={() => setEditing(true)}
            >
              {label}
            </span>
          ) : (
            <span
              title="Double-click to edit"
              className={cn(
                "rounded border border-dashed border-muted-foreground/50 bg-background px-1.5 py-0.5 text-muted-foreground",
                !(hover || selected) && "invisible",
              )}
              onClick={() => setEditing(true)}
              onDoubleClick={() => setEditing(true)}
            >
              + label
            </span>
          )}
        </div>
      </EdgeLabelRenderer>
    </>
  );
}

// A derived link between two node borders, along the line between their centres.
export function FloatingEdge({ id, source, target, markerEnd, style, sourceX, sourceY, targetX, targetY, sourcePosition, targetPosition }: EdgeProps) {
  const from = useInternalNode(source);
  const to = useInternalNode(target);
  let ends = { sourceX, sourceY, targetX, targetY, sourcePosition, targetPosition };
  const box = (node: typeof from) =>
    node?.measured.width && node.measured.height
      ? { x: node.internals.positionAbsolute.x, y: node.internals.positionAbsolute.y, width: node.measured.width, height: node.measured.height }
      : null;
  const a = box(from);
  const b = box(to);
  if (a && b) {
    const start = borderPoint(a, b);
    const end = borderPoint(b, a);
    ends = {
      sourceX: start.point.x,
      sourceY: start.point.y,
      targetX: end.point.x,
      targetY: end.point.y,
      sourcePosition: start.side as typeof sourcePosition,
      targetPosition: end.side as typeof targetPosition,
    };
  }
  const [path] = getBezierPath({ ...ends, curvature: 0.25 });
  return <BaseEdge id={id} path={path} markerEnd={markerEnd} style={style} />;
}
