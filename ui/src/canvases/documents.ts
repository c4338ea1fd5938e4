// The graph and diagram file formats. A document is read leniently (a broken file opens empty
// under its list name) and always written whole, keys in a fixed order, absent values left out.

export type GraphNodeKind = "note" | "folder" | "free";
export type ShapeKind = "rectangle" | "rounded" | "ellipse" | "diamond" | "text";
export type HandleSide = "top" | "right" | "bottom" | "left";

export interface GraphNode {
  id: string;
  kind: GraphNodeKind;
  label: string;
  notePath?: string;
  x: number;
  y: number;
  color?: string;
}

export interface GraphEdge {
  id: string;
  source: string;
  target: string;
  sourceHandle: string | null;
  targetHandle: string | null;
  label?: string;
}

export interface GraphDocument {
  version: unknown;
  name: string;
  nodes: GraphNode[];
  edges: GraphEdge[];
  settings: { showAutoLinks: boolean };
}

export interface DiagramNode {
  id: string;
  shape: ShapeKind;
  label: string;
  x: number;
  y: number;
  width: number;
  height: number;
  fill?: string;
  stroke?: string;
}

export interface DiagramDocument {
  version: unknown;
  name: string;
  nodes: DiagramNode[];
  edges: GraphEdge[];
}

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose => typeof value === "object" && value !== null && !Array.isArray(value);

function parseObject(text: string): Loose {
  try {
    const value: unknown = JSON.parse(text);
    return isObject(value) ? value : {};
  } catch {
    return {};
  }
}

function common(raw: Loose, fallbackName: string) {
  const name = typeof raw.name === "string" && raw.name.trim() ? raw.name.trim() : fallbackName;
  const list = (value: unknown) => (Array.isArray(value) ? value.filter(isObject) : []);
  return {
    version: raw.version === undefined || raw.version === null ? 1 : raw.version,
    name,
    nodes: list(raw.nodes),
    edges: list(raw.edges) as unknown as GraphEdge[],
  };
}

export function normalizeGraphDocument(text: string, fallbackName: string): GraphDocument {
  const raw = parseObject(text);
  const base = common(raw, fallbackName);
  const settings = isObject(raw.settings) ? raw.settings : {};
  return {
    ...base,
    nodes: base.nodes as unknown as GraphNode[],
    settings: { showAutoLinks: typeof settings.showAutoLinks === "boolean" ? settings.showAutoLinks : true },
  };
}

export function normalizeDiagramDocument(text: string, fallbackName: string): DiagramDocument {
  const base = common(parseObject(text), fallbackName);
  return { ...base, nodes: base.nodes as unknown as DiagramNode[] };
}

// Copies `keys` of `source` in that order, leaving out undefined and null values.
function pick(source: object, keys: readonly string[], nullable: readonly string[] = []): Loose {
  const out: Loose = {};
  for (const key of keys) {
    const value = (source as Loose)[key];
    if (value !== undefined && value !== null) out[key] = value;
    else if (nullable.includes(key)) out[key] = null;
  }
  return out;
}

const edgeKeys = ["id", "source", "target", "sourceHandle", "targetHandle", "label"] as const;

export function writeEdge(edge: GraphEdge): Loose {
  const out = pick(edge, edgeKeys, ["sourceHandle", "targetHandle"]);
  if (typeof edge.label !== "string") delete out.label;
  return out;
}

export function isAutoEdgeId(id: string): boolean {
  return id.startsWith("auto:");
}

export function serializeGraphDocument(document: GraphDocument): string {
  return JSON.stringify(
    {
      version: document.version,
      name: document.name,
      nodes: document.nodes.map((node) => pick(node, ["id", "kind", "label", "notePath", "x", "y", "color"])),
      edges: document.edges.filter((edge) => !isAutoEdgeId(edge.id)).map(writeEdge),
      settings: { showAutoLinks: document.settings.showAutoLinks },
    },
    null,
    2,
  );
}

export function serializeDiagramDocument(document: DiagramDocument): string {
  return JSON.stringify(
    {
      version: document.version,
      name: document.name,
      nodes: document.nodes.map((node) =>
        pick({ ...node, width: node.width ?? 160, height: node.height ?? 80 }, [
          "id", "shape", "label", "x", "y", "width", "height", "fill", "stroke",
        ]),
      ),
      edges: document.edges.map(writeEdge),
    },
    null,
    2,
  );
}

const counters = { graph: 0, diagram: 0 };

// "n-", "s-" or "e-", the time in base 36 and a per-canvas counter in base 36.
export function makeCanvasId(prefix: "n" | "s" | "e", canvas: "graph" | "diagram", now = Date.now()): string {
  const id = `${prefix}-${now.toString(36)}-${counters[canvas].toString(36)}`;
  counters[canvas] += 1;
  return id;
}
