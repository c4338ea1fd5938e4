// Where new nodes go, which wiki links become automatic edges, and where a floating edge meets
// the borders of its two nodes.
import type { NoteLink } from "../lib/types";
import type { GraphEdge, GraphNode, HandleSide } from "./documents";

export interface Point {
  x: number;
  y: number;
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const finiteOrOrigin = (point: Point): Point =>
  Number.isFinite(point.x) && Number.isFinite(point.y) ? point : { x: 0, y: 0 };

// Five to a row, rows 70 px apart, around the visible centre.
export function placeGraphNode(centre: Point, count: number): Point {
  const { x, y } = finiteOrOrigin(centre);
  return { x: x + ((count % 5) - 2) * 70, y: y + (Math.floor(count / 5) % 5) * 70 };
}

export function placeDiagramNode(centre: Point, count: number, width: number, height: number): Point {
  const { x, y } = finiteOrOrigin(centre);
  return {
    x: x - width / 2 + ((count % 5) - 2) * 36,
    y: y - height / 2 + (Math.floor(count / 5) % 5) * 36,
  };
}

export interface AutoLink {
  id: string;
  source: string;
  target: string;
}

export function autoLinks(nodes: GraphNode[], userEdges: GraphEdge[], links: NoteLink[]): AutoLink[] {
  const byPath = new Map<string, string>();
  for (const node of nodes) if (node.notePath) byPath.set(node.notePath, node.id);
  const result = new Map<string, AutoLink>();
  for (const link of links) {
    const source = byPath.get(link.source);
    const target = byPath.get(link.target);
    if (!source || !target || source === target) continue;
    if (userEdges.some((edge) => edge.source === source && edge.target === target)) continue;
    const id = `auto:${source}->${target}`;
    if (!result.has(id)) result.set(id, { id, source, target });
  }
  return [...result.values()];
}

// The point where the line between the two centres leaves `node`'s box, and the side it leaves by.
export function borderPoint(node: Box, other: Box): { point: Point; side: HandleSide } {
  const w = node.width / 2;
  const h = node.height / 2;
  const cx = node.x + w;
  const cy = node.y + h;
  const ox = other.x + other.width / 2;
  const oy = other.y + other.height / 2;
  const a = (ox - cx) / (2 * w) - (oy - cy) / (2 * h);
  const b = (ox - cx) / (2 * w) + (oy - cy) / (2 * h);
  const sum = Math.abs(a) + Math.abs(b);
  const k = sum === 0 ? 1 : 1 / sum;
  const point = { x: w * (k * a + k * b) + cx, y: h * (-k * a + k * b) + cy };
  const px = Math.round(point.x);
  const py = Math.round(point.y);
  const left = Math.round(node.x);
  const right = Math.round(node.x + node.width);
  const top = Math.round(node.y);
  let side: HandleSide;
  if (px <= left + 1) side = "left";
  else if (px >= right - 1) side = "right";
  else if (py <= top + 1) side = "top";
  else side = "bottom";
  return { point, side };
}
