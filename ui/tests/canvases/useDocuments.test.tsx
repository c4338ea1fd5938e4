import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { normalizeGraphDocument, serializeGraphDocument, type GraphDocument } from "../../src/canvases/documents";
import { useDocuments, type DocumentKind } from "../../src/canvases/useDocuments";
import { useAppStore } from "../../src/stores/appStore";

// An in-memory document store in the shape of the graph commands.
function memoryKind() {
  const files = new Map<string, string>([
    ["g1", '{"name":"First","nodes":[],"edges":[]}'],
    ["g2", "not json"],
  ]);
  const state = { failWrites: false, writes: [] as [string, string][] };
  const kind: DocumentKind<GraphDocument> = {
    word: "graph",
    defaultName: "Untitled Graph",
    list: async () => [...files.keys()].map((id) => ({ id, name: id === "g2" ? "Second" : "First", modified: null })),
    read: async (_root, id) => files.get(id) ?? "",
    write: async (_root, id, content) => {
      if (state.failWrites) throw "io error: read-only";
      state.writes.push([id, content]);
      files.set(id, content);
      return null;
    },
    create: async () => {
      files.set("g3", "{}");
      return "g3";
    },
    remove: async (_root, id) => files.delete(id),
    normalize: normalizeGraphDocument,
    serialize: serializeGraphDocument,
  };
  return { kind, files, state };
}

describe("graph and diagram documents", () => {
  it("open the first listed, rename in place, and keep a document whose save failed", async () => {
    useAppStore.setState({ toasts: [] });
    const { kind, files, state } = memoryKind();
    const { result } = renderHook(() => useDocuments("/v", kind));
    await waitFor(() => expect(result.current.activeId).toBe("g1"));
    expect(result.current.document?.name).toBe("First");

    act(() => result.current.rename("g1", "  Incident map "));
    act(() => result.current.rename("g1", "   "));
    act(() => result.current.rename("g2", "Other"));
    expect(result.current.documents.map((entry) => entry.name)).toEqual(["Incident map", "Second"]);

    state.failWrites = true;
    await act(() => result.current.select("g2"));
    expect(result.current.activeId).toBe("g1");
    expect(useAppStore.getState().toasts.map((toast) => toast.title)).toContain("Couldn't save graph");
    await act(() => result.current.create());
    expect(files.has("g3")).toBe(false);

    state.failWrites = false;
    await act(() => result.current.select("g2"));
    expect(JSON.parse(files.get("g1")!).name).toBe("Incident map");
    expect(result.current.activeId).toBe("g2");
    // A broken file opens empty under its list name.
    expect(result.current.document).toEqual({ version: 1, name: "Second", nodes: [], edges: [], settings: { showAutoLinks: true } });
  });

  it("writes 600 ms after the last change, and deleting the active one opens the first left", async () => {
    const { kind, files, state } = memoryKind();
    const { result } = renderHook(() => useDocuments("/v", kind));
    await waitFor(() => expect(result.current.activeId).toBe("g1"));
    vi.useFakeTimers();
    act(() => result.current.update((document) => ({ ...document, settings: { showAutoLinks: false } })));
    act(() => vi.advanceTimersByTime(599));
    expect(state.writes).toEqual([]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(state.writes.map(([id]) => id)).toEqual(["g1"]);
    vi.useRealTimers();
    await act(() => result.current.remove("g1"));
    expect(files.has("g1")).toBe(false);
    expect(result.current.activeId).toBe("g2");
  });
});
