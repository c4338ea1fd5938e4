import { describe, expect, it } from "vitest";

import {
  makeCanvasId,
  normalizeDiagramDocument,
  normalizeGraphDocument,
  serializeDiagramDocument,
  serializeGraphDocument,
} from "../../src/canvases/documents";
import { autoLinks, borderPoint, placeDiagramNode, placeGraphNode } from "../../src/canvases/geometry";

describe("graph and diagram files", () => {
  it("reads the back end's alphabetical starter file", () => {
    const starter = '{\n  "edges": [],\n  "name": "Incident map",\n  "nodes": [],\n  "settings": {\n    "showAutoLinks": true\n  },\n  "version": 1\n}';
    expect(normalizeGraphDocument(starter, "x")).toEqual({
      version: 1, name: "Incident map", nodes: [], edges: [], settings: { showAutoLinks: true },
    });
  });

  it.each([
    ["not JSON", "{oops", { version: 1, name: "Fallback", nodes: [], edges: [], settings: { showAutoLinks: true } }],
    ["wrong shapes", '{"version":3,"name":"  ","nodes":{},"edges":"x","settings":{"showAutoLinks":"no"}}',
      { version: 3, name: "Fallback", nodes: [], edges: [], settings: { showAutoLinks: true } }],
    ["auto links off, name trimmed", '{"name":" Map ","settings":{"showAutoLinks":false}}',
      { version: 1, name: "Map", nodes: [], edges: [], settings: { showAutoLinks: false } }],
  ])("normalises a graph with %s", (_case, text, expected) => {
    expect(normalizeGraphDocument(text, "Fallback")).toEqual(expected);
  });

  it("writes a graph in table order, without absent values, auto edges or unknown keys", () => {
    const document = normalizeGraphDocument(
      JSON.stringify({
        extra: true,
        settings: { showAutoLinks: false, other: 1 },
        edges: [
          { label: "calls", targetHandle: "left", target: "n-2", source: "n-1", id: "e-1", sourceHandle: "right", z: 1 },
          { id: "e-2", source: "n-2", target: "n-1" },
          { id: "auto:n-1->n-2", source: "n-1", target: "n-2", sourceHandle: null, targetHandle: null },
        ],
        nodes: [
          { y: 2, x: 1, label: "Idea", kind: "free", id: "n-1", notePath: null, width: 4 },
          { color: "#f00", id: "n-2", kind: "note", label: "A", notePath: "/v/A.md", x: 0, y: 0 },
        ],
        name: "G",
        version: 2,
      }),
      "x",
    );
    expect(serializeGraphDocument(document)).toBe(
      JSON.stringify(
        {
          version: 2,
          name: "G",
          nodes: [
            { id: "n-1", kind: "free", label: "Idea", x: 1, y: 2 },
            { id: "n-2", kind: "note", label: "A", notePath: "/v/A.md", x: 0, y: 0, color: "#f00" },
          ],
          edges: [
            { id: "e-1", source: "n-1", target: "n-2", sourceHandle: "right", targetHandle: "left", label: "calls" },
            { id: "e-2", source: "n-2", target: "n-1", sourceHandle: null, targetHandle: null },
          ],
          settings: { showAutoLinks: false },
        },
        null,
        2,
      ),
    );
  });

  it("writes a diagram with default sizes and without absent colours", () => {
    const document = normalizeDiagramDocument(
      '{"nodes":[{"id":"s-1","shape":"ellipse","label":"","x":0,"y":0},{"stroke":"#3b82f6","fill":"#dbeafe","height":50,"width":70,"y":1,"x":2,"label":"DB","shape":"rectangle","id":"s-2"}],"settings":{}}',
      "Untitled Diagram",
    );
    expect(JSON.parse(serializeDiagramDocument(document))).toEqual({
      version: 1,
      name: "Untitled Diagram",
      nodes: [
        { id: "s-1", shape: "ellipse", label: "", x: 0, y: 0, width: 160, height: 80 },
        { id: "s-2", shape: "rectangle", label: "DB", x: 2, y: 1, width: 70, height: 50, fill: "#dbeafe", stroke: "#3b82f6" },
      ],
      edges: [],
    });
    expect(Object.keys(JSON.parse(serializeDiagramDocument(document)).nodes[1])).toEqual([
      "id", "shape", "label", "x", "y", "width", "height", "fill", "stroke",
    ]);
  });

  it("makes ids from the time and a counter per canvas, both in base 36", () => {
    const first = makeCanvasId("n", "graph", 36 ** 3);
    const second = makeCanvasId("e", "graph", 36 ** 3);
    expect(first).toMatch(/^n-1000-[0-9a-z]+$/);
    expect(parseInt(second.split("-")[2], 36)).toBe(parseInt(first.split("-")[2], 36) + 1);
    expect(makeCanvasId("s", "diagram", 35)).toBe("s-z-0");
  });
});

describe("placement", () => {
  it.each([
    [0, { x: 60, y: 100 }],
    [4, { x: 340, y: 100 }],
    [5, { x: 60, y: 170 }],
    [26, { x: 130, y: 100 }],
  ])("graph node number %i", (count, expected) => {
    expect(placeGraphNode({ x: 200, y: 100 }, count)).toEqual(expected);
  });

  it("diagram shapes centre on the point, and a non-finite centre counts as the origin", () => {
    expect(placeDiagramNode({ x: 200, y: 100 }, 6, 160, 80)).toEqual({ x: 200 - 80 - 36, y: 100 - 40 + 36 });
    expect(placeGraphNode({ x: NaN, y: 3 }, 0)).toEqual({ x: -140, y: 0 });
  });
});

describe("automatic links", () => {
  const nodes = [
    { id: "a", kind: "note" as const, label: "A", notePath: "/v/A.md", x: 0, y: 0 },
    { id: "b", kind: "note" as const, label: "B", notePath: "/v/B.md", x: 0, y: 0 },
    { id: "b2", kind: "note" as const, label: "B", notePath: "/v/C.md", x: 0, y: 0 },
    { id: "c", kind: "note" as const, label: "C", notePath: "/v/C.md", x: 0, y: 0 },
    { id: "f", kind: "free" as const, label: "F", x: 0, y: 0 },
  ];
  const link = (source: string, target: string) => ({ source: `/v/${source}.md`, target: `/v/${target}.md` });

  it("needs two distinct nodes, one edge per direction and no user edge the same way", () => {
    const user = [{ id: "e-1", source: "b", target: "a", sourceHandle: null, targetHandle: null }];
    const links = [link("A", "B"), link("A", "B"), link("B", "A"), link("A", "A"), link("A", "Z"), link("A", "C"), link("C", "B")];
    expect(autoLinks(nodes, user, links).map((edge) => edge.id)).toEqual(["auto:a->b", "auto:a->c", "auto:c->b"]);
  });
});

describe("floating edge ends", () => {
  const box = (x: number, y: number) => ({ x, y, width: 100, height: 40 });
  it.each([
    [box(300, 0), { x: 100, y: 20 }, "right"],
    [box(-300, 0), { x: 0, y: 20 }, "left"],
    [box(0, 300), { x: 50, y: 40 }, "bottom"],
    [box(0, -300), { x: 50, y: 0 }, "top"],
    [box(0, 0), { x: 50, y: 20 }, "bottom"],
  ])("towards %j", (other, point, side) => {
    const result = borderPoint(box(0, 0), other);
    expect(result.point.x).toBeCloseTo(point.x);
    expect(result.point.y).toBeCloseTo(point.y);
    expect(result.side).toBe(side);
  });
});
