// The drawing surface of a canvas: React Flow with the canvas's handlers, its dotted background,
// zoom controls and overview map; the canvas's toolbars and menus float above it.
import { Background, BackgroundVariant, Controls, MiniMap, ReactFlow, ReactFlowProvider, type Edge, type ReactFlowProps } from "@xyflow/react";
import type { ComponentType, ReactNode } from "react";

import { EdgeActions } from "./EditableEdge";
import type { FlowDocument } from "./useFlowDocument";

export function FlowSurface({
  canvas,
  testId,
  edges = canvas.edges,
  children,
  ...props
}: Omit<ReactFlowProps, "nodes" | "edges" | "children"> & { canvas: FlowDocument; testId: string; edges?: Edge[]; children?: ReactNode }) {
  return (
    <EdgeActions.Provider value={{ setLabel: canvas.relabelEdge }}>
      <div ref={canvas.container} data-testid={testId} className="relative h-full w-full">
        <ReactFlow {...canvas.flowProps} edges={edges} {...props}>
          <Background variant={BackgroundVariant.Dots} gap={20} />
          <Controls />
          <MiniMap pannable zoomable />
        </ReactFlow>
        {children}
      </div>
    </EdgeActions.Provider>
  );
}

// A canvas component with the React Flow state of its own, so two canvases never share one.
export function withOwnFlow<P extends object>(Canvas: ComponentType<P>) {
  return function OwnFlow(props: P) {
    return (
      <ReactFlowProvider>
        <Canvas {...props} />
      </ReactFlowProvider>
    );
  };
}
