import { Handle, Position, useUpdateNodeInternals, type NodeProps } from "@xyflow/react";
import { Circle, FileText, Folder } from "lucide-react";
import { createContext, useContext, useState } from "react";

import { cn } from "../lib/utils";
import type { GraphNodeKind } from "./documents";
import { LabelInput } from "./LabelInput";

export interface BubbleData extends Record<string, unknown> {
  kind: GraphNodeKind;
  label: string;
  notePath?: string;
  color?: string;
}

export const BubbleActions = createContext<{
  commitLabel: (id: string, label: string) => void;
  openNote: (path: string) => void;
}>({ commitLabel: () => {}, openNote: () => {} });

// left offset, size in px, delay in s, duration in s
const particles: [string, number, number, number][] = [
  ["12%", 8, 0, 2.6],
  ["30%", 5, 0.5, 3.1],
  ["48%", 10, 0.2, 2.3],
  ["64%", 6, 0.8, 2.9],
  ["80%", 7, 0.35, 2.5],
  ["90%", 4, 1, 3.4],
];

const sides = [
  ["top", Position.Top],
  ["right", Position.Right],
  ["bottom", Position.Bottom],
  ["left", Position.Left],
] as const;

export function CanvasHandles() {
  return (
    <>
      {sides.map(([id, position]) => (
        <Handle key={id} id={id} type="source" position={position} className="canvas-handle" />
      ))}
    </>
  );
}

export function BubbleNode({ id, data, selected }: NodeProps) {
  const { kind, label, notePath, color } = data as BubbleData;
  const { commitLabel, openNote } = useContext(BubbleActions);
  const refresh = useUpdateNodeInternals();
  const [hover, setHover] = useState(false);
  const [editing, setEditing] = useState(false);
  const tint = color || "hsl(var(--primary))";
  const Icon = kind === "note" ? FileText : kind === "folder" ? Folder : Circle;
  const refreshHandles = () => {
    refresh(id);
    setTimeout(() => refresh(id), 220);
  };
  const commit = (value: string) => {
    setEditing(false);
    const trimmed = value.trim();
    if (trimmed && trimmed !== label && kind === "free") commitLabel(id, trimmed);
  };
  return (
    <div
      data-testid="graph-node"
      data-kind={kind}
      className={cn(
        "relative flex max-w-[240px] items-center gap-2 rounded-full border bg-card py-1.5 pl-1.5 pr-3 text-sm shadow-sm transition-transform",
        hover && "scale-110",
        selected && "ring-2 ring-primary",
      )}
      onMouseEnter={() => {
        setHover(true);
        refreshHandles();
      }}
      onMouseLeave={() => {
        setHover(false);
        refreshHandles();
      }}
      onDoubleClick={(event) => {
        event.stopPropagation();
        if (kind === "note" && notePath) openNote(notePath);
        else setEditing(true);
      }}
    >
      {hover &&
        particles.map(([left, size, delay, duration], index) => (
          <span
            key={index}
            className="bubble-particle"
            style={{ left, width: size, height: size, background: tint, animationDelay: `${delay}s`, animationDuration: `${duration}s` }}
          />
        ))}
      <span
        className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full"
        style={{ background: `color-mix(in srgb, ${tint} 22%, transparent)`, color: tint }}
      >
        <Icon className="h-4 w-4" />
      </span>
      {editing ? (
        <LabelInput value={label} className="nodrag h-6 w-32 rounded border border-input bg-background px-1 text-sm outline-none" onCommit={commit} onCancel={() => setEditing(false)} />
      ) : (
        <span className="truncate" data-testid="graph-node-label">
          {label}
        </span>
      )}
      <CanvasHandles />
    </div>
  );
}
