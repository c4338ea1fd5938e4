import { act, renderHook, waitFor } from "@testing-library/react";
import { createRef } from "react";
import { describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => [] as [string, unknown[]][]);

vi.mock("../../src/lib/api", () => ({
  apiBridge: new Proxy(
    {},
    {
      get: (_target, name: string) => async (...args: unknown[]) => {
        calls.push([name, args]);
        return [];
      },
    },
  ),
}));

const { useReview } = await import("../../src/comments/useReview");
const { useAppStore } = await import("../../src/stores/appStore");

describe("comment actions", () => {
  it("add keeps the body as typed with a null line; reply trims; the author falls back", async () => {
    useAppStore.setState({ workspaceInfo: null });
    const previewRef = createRef<HTMLDivElement>();
    const { result } = renderHook(() =>
      useReview({ root: "/v", documentId: "/v/a.md", title: "a", skipText: "", previewRef, loadKey: "k", previewVersion: 0, idPrefix: "p-" }),
    );
    await waitFor(() => expect(calls.map(([name]) => name)).toEqual(["runbooksComments"]));
    act(() => result.current.startComment());
    expect(result.current.pending).toEqual({ text: "a", prefix: null, suffix: null });
    act(() => result.current.setDraft("  look here \n"));
    await act(() => result.current.add());
    expect(calls[1]).toEqual(["runbooksCommentAdd", ["/v", "/v/a.md", "a", null, "  look here \n", "Local admin", null, null]]);
    expect(result.current.pending).toBeNull();
    act(() => result.current.setReply("t1", "  ok  "));
    await act(() => result.current.reply("t1"));
    expect(calls[2]).toEqual(["runbooksCommentReply", ["/v", "/v/a.md", "t1", "ok", "Local admin"]]);
    act(() => result.current.setReply("t1", "   "));
    await act(() => result.current.reply("t1"));
    expect(calls).toHaveLength(3);
  });
});
