import type { Node } from "@xyflow/react";
import { Circle, Diamond, Maximize, RectangleHorizontal, Square, Trash2, Type } from "lucide-react";

import { Button } from "../components/ui/button";
import { makeCanvasId, type DiagramDocument, type DiagramNode, type ShapeKind } from "./documents";
import { EditableEdge } from "./EditableEdge";
import { FlowSurface, withOwnFlow } from "./FlowSurface";
import { placeDiagramNode } from "./geometry";
import { ShapeActions, ShapeNode, type ShapeData } from "./ShapeNode";
import { colourPresets } from "./shapeColours";
import { useFlowDocument } from "./useFlowDocument";
import "./canvases.css";

const nodeTypes = { shape: ShapeNode };
const edgeTypes = { editable: EditableEdge };

export const shapeTools: { shape: ShapeKind; tip: string; width: number; height: number; icon: typeof Square }[] = [
  { shape: "rectangle", tip: "Add rectangle", width: 160, height: 80, icon: RectangleHorizontal },
  { shape: "rounded", tip: "Add rounded", width: 160, height: 80, icon: Square },
  { shape: "ellipse", tip: "Add ellipse", width: 130, height: 130, icon: Circle },
  { shape: "diamond", tip: "Add diamond", width: 150, height: 110, icon: Diamond },
  { shape: "text", tip: "Add text", width: 140, height: 44, icon: Type },
];

const toFlowNode = (node: DiagramNode): Node => ({
  id: node.id,
  type: "shape",
  position: { x: node.x, y: node.y },
  width: node.width ?? 160,
  height: node.height ?? 80,
  data: { shape: node.shape, label: node.label ?? "", fill: node.fill, stroke: node.stroke } satisfies ShapeData,
});

// The set size, else the measured one, else 160 × 80.
const fromFlowNode = (node: Node): DiagramNode => {
  const data = node.data as ShapeData;
  return {
    id: node.id,
    shape: data.shape,
    label: data.label,
    x: node.position.x,
    y: node.position.y,
    width: node.width ?? node.measured?.width ?? 160,
    height: node.height ?? node.measured?.height ?? 80,
    fill: data.fill,
    stroke: data.stroke,
  };
};

interface Props {
  document: DiagramDocument;
  update: (change: (current: DiagramDocument) => DiagramDocument) => void;
}

function Canvas({ document, update }: Props) {
  const canvas = useFlowDocument(document, update, { canvas: "diagram", toFlowNode, fromFlowNode, allowSelfLinks: true });
  const { nodes, nodesRef, changeNodes, changeEdges, writeBack } = canvas;

  const addShape = (tool: (typeof shapeTools)[number]) => {
    const at = placeDiagramNode(canvas.centre(), nodesRef.current.length, tool.width, tool.height);
    const text = tool.shape === "text";
    const node: DiagramNode = {
      id: makeCanvasId("s", "diagram"),
      shape: tool.shape,
      label: text ? "Text" : "",
      ...at,
      width: tool.width,
      height: tool.height,
      ...(text ? { fill: "transparent", stroke: "transparent" } : {}),
    };
    canvas.addSelectedNode(node);
  };

  const deleteSelected = () => {
    const gone = new Set(nodesRef.current.filter((node) => node.selected).map((node) => node.id));
    changeNodes((list) => list.filter((node) => !gone.has(node.id)));
    changeEdges((list) => list.filter((edge) => !edge.selected && !gone.has(edge.source) && !gone.has(edge.target)));
    writeBack();
  };

  const anySelected = nodes.some((node) => node.selected);

  return (
    <ShapeActions.Provider value={{ resized: writeBack, commitLabel: canvas.relabelNode }}>
      <FlowSurface canvas={canvas} testId="diagram-canvas" nodeTypes={nodeTypes} edgeTypes={edgeTypes} deleteKeyCode={["Backspace", "Delete"]}>
        <div className="absolute left-3 top-3 z-10 flex gap-1 rounded-md border bg-card/90 p-1 shadow-sm">
          {shapeTools.map((tool) => (
            <Button key={tool.shape} size="icon-sm" variant="ghost" title={tool.tip} aria-label={tool.tip} onClick={() => addShape(tool)}>
              <tool.icon />
            </Button>
          ))}
          <Button size="icon-sm" variant="ghost" title="Fit view" aria-label="Fit view" onClick={canvas.fitView}>
            <Maximize />
          </Button>
        </div>
        {anySelected && (
          <div data-testid="colour-bar" className="absolute left-1/2 top-3 z-10 flex -translate-x-1/2 items-center gap-1 rounded-md border bg-card/90 p-1 shadow-sm">
            {colourPresets.map((preset) => (
              <button
                key={preset.name}
                title={preset.name}
                aria-label={preset.name}
                className="h-6 w-6 rounded-full border-2"
                style={{ background: preset.fill, borderColor: preset.stroke }}
                onClick={() => {
                  changeNodes((list) =>
                    list.map((node) => (node.selected ? { ...node, data: { ...node.data, fill: preset.fill, stroke: preset.stroke } } : node)),
                  );
                  writeBack();
                }}
              />
            ))}
            <Button size="sm" variant="ghost" title="Delete selected (Del)" onClick={deleteSelected}>
              <Trash2 />
              Delete selected (Del)
            </Button>
          </div>
        )}
      </FlowSurface>
    </ShapeActions.Provider>
  );
}

export const DiagramCanvas = withOwnFlow(Canvas);
