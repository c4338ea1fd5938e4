import { NodeResizer, type NodeProps } from "@xyflow/react";
import { createContext, useContext, useState, type CSSProperties } from "react";

import { cn } from "../lib/utils";
import { CanvasHandles } from "./BubbleNode";
import { shapeLabelColour } from "./shapeColours";
import type { ShapeKind } from "./documents";

export interface ShapeData extends Record<string, unknown> {
  shape: ShapeKind;
  label: string;
  fill?: string;
  stroke?: string;
}

export const ShapeActions = createContext<{ commitLabel: (id: string, label: string) => void; resized: () => void }>({
  commitLabel: () => {},
  resized: () => {},
});

export const minShapeWidth = 60;
export const minShapeHeight = 40;

function Outline({ shape, fill, stroke }: { shape: ShapeKind; fill: string; stroke: string }) {
  const common = { fill, stroke, strokeWidth: 2, vectorEffect: "non-scaling-stroke" as const };
  if (shape === "ellipse") return <ellipse cx={50} cy={50} rx={49} ry={49} {...common} />;
  if (shape === "diamond") return <polygon points="50,1 99,50 50,99 1,50" {...common} />;
  return <rect x={1} y={1} width={98} height={98} rx={shape === "rounded" ? 12 : 0} {...common} />;
}

export function ShapeNode({ id, data, selected }: NodeProps) {
  const { shape, label, fill, stroke } = data as ShapeData;
  const { commitLabel, resized } = useContext(ShapeActions);
  const [editing, setEditing] = useState(false);
  const fillColour = fill ?? "hsl(var(--card))";
  const labelColours = shapeLabelColour(shape, fill, stroke);
  const commit = (value: string) => {
    setEditing(false);
    const trimmed = value.trim();
    if (trimmed !== label) commitLabel(id, trimmed);
  };
  return (
    <div
      data-testid="diagram-node"
      data-shape={shape}
      className={cn("relative h-full w-full", shape === "text" && selected && "outline outline-1 outline-dashed outline-muted-foreground/50")}
      onDoubleClick={(event) => {
        event.stopPropagation();
        setEditing(true);
      }}
    >
      <NodeResizer isVisible={selected} minWidth={minShapeWidth} minHeight={minShapeHeight} onResizeEnd={resized} />
      {shape !== "text" && (
        <svg className="absolute inset-0 h-full w-full" viewBox="0 0 100 100" preserveAspectRatio="none">
          <Outline shape={shape} fill={fillColour} stroke={stroke ?? "hsl(var(--primary))"} />
        </svg>
      )}
      <div
        className={cn(
          "absolute inset-0 flex items-center justify-center overflow-hidden p-2 text-center text-sm",
          labelColours && "text-[color:var(--shape-label-light)] dark:text-[color:var(--shape-label-dark)]",
        )}
        style={labelColours ? ({ "--shape-label-light": labelColours.light, "--shape-label-dark": labelColours.dark } as CSSProperties) : undefined}
      >
        {editing ? (
          <textarea
            autoFocus
            defaultValue={label}
            className="nodrag h-full w-full resize-none bg-transparent text-center text-sm outline-none"
            onKeyDown={(event) => {
              if (event.key === "Enter" && !event.shiftKey) {
                event.preventDefault();
                commit(event.currentTarget.value);
              } else if (event.key === "Escape") setEditing(false);
            }}
            onBlur={(event) => commit(event.currentTarget.value)}
          />
        ) : label ? (
          <span className="whitespace-pre-wrap break-words" data-testid="diagram-node-label">
            {label}
          </span>
        ) : (
          <span className="text-xs text-muted-foreground">double-click to label</span>
        )}
      </div>
      <CanvasHandles />
    </div>
  );
}
