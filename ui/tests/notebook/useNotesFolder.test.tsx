import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { NoteNode } from "../../src/lib/types";

// The hook talks to the back end through the bridge module; here a small in-memory notes folder
// answers instead, and a write can be made to fail or be held open until a promise settles.
const notesFolder = vi.hoisted(() => ({
  files: new Map<string, string>(),
  writes: [] as [string, string][],
  failWrites: false,
  hold: null as Promise<void> | null,
}));

vi.mock("../../src/lib/bridge", () => ({
  isDesktopShell: true,
  invokeCommand: () => Promise.reject("no bridge"),
  listenEvent: () => Promise.resolve(() => {}),
}));

vi.mock("../../src/lib/api", () => {
  const tree = (): NoteNode[] =>
    [...notesFolder.files.keys()].sort().map((path) => ({ name: path.slice(3), path, isDir: false }));
  return {
    apiBridge: new Proxy(
      {},
      {
        get: (_target, name: string) => async (...args: string[]) => {
          switch (name) {
            case "notesRoot":
              return "/v";
            case "notesTree":
              return tree();
            case "notesRead":
              return notesFolder.files.get(args[1]) ?? "";
            case "notesWrite":
              if (notesFolder.hold) await notesFolder.hold;
              if (notesFolder.failWrites) throw "io error: disk full";
              notesFolder.writes.push([args[1], args[2]]);
              notesFolder.files.set(args[1], args[2]);
              return null;
            case "notesRename": {
              const target = `/v/${args[2]}.md`;
              notesFolder.files.set(target, notesFolder.files.get(args[1]) ?? "");
              notesFolder.files.delete(args[1]);
              return target;
            }
            default:
              return null;
          }
        },
      },
    ),
  };
});

const { useNotesFolder } = await import("../../src/notebook/useNotesFolder");
const { useAppStore } = await import("../../src/stores/appStore");

const toasts = () => useAppStore.getState().toasts.map((toast) => toast.title);

async function openNotesFolder() {
  const hook = renderHook(() => useNotesFolder());
  await waitFor(() => expect(hook.result.current.loading).toBe(false));
  return hook;
}

describe("the notes folder", () => {
  beforeEach(() => {
    notesFolder.files = new Map([
      ["/v/a.md", "alpha"],
      ["/v/b.md", "beta"],
    ]);
    notesFolder.writes = [];
    notesFolder.failWrites = false;
    notesFolder.hold = null;
    useAppStore.setState({ toasts: [] });
  });
  afterEach(() => vi.useRealTimers());

  it("opens the first note and saves an edit once, 700 ms after the last change", async () => {
    const { result } = await openNotesFolder();
    expect(result.current.activePath).toBe("/v/a.md");
    expect(result.current.draft).toBe("alpha");
    vi.useFakeTimers();
    act(() => result.current.setDraft("alpha 1"));
    act(() => vi.advanceTimersByTime(500));
    act(() => result.current.setDraft("alpha 2"));
    act(() => vi.advanceTimersByTime(699));
    expect(notesFolder.writes).toEqual([]);
    await act(async () => {
      vi.advanceTimersByTime(1);
      await vi.runAllTimersAsync();
    });
    expect(notesFolder.writes).toEqual([["/v/a.md", "alpha 2"]]);
    expect(result.current.saveState).toBe("saved");
  });

  it("an edit typed while a write runs is saved by the next write, and the first does not show Saved", async () => {
    const { result } = await openNotesFolder();
    vi.useFakeTimers();
    let release = () => {};
    notesFolder.hold = new Promise((resolve) => (release = resolve));
    act(() => result.current.setDraft("first"));
    let first = Promise.resolve(false);
    act(() => {
      first = result.current.saveNow();
    });
    expect(result.current.saveState).toBe("saving");
    act(() => result.current.setDraft("second"));
    notesFolder.hold = null;
    await act(async () => {
      release();
      expect(await first).toBe(true);
    });
    expect(notesFolder.writes).toEqual([["/v/a.md", "first"]]);
    expect(result.current.saveState).toBe("idle");
    await act(() => vi.runAllTimersAsync());
    expect(notesFolder.writes).toEqual([
      ["/v/a.md", "first"],
      ["/v/a.md", "second"],
    ]);
    expect(result.current.saveState).toBe("saved");
  });

  it("a failed save keeps the note open and dirty instead of switching", async () => {
    const { result } = await openNotesFolder();
    act(() => result.current.setDraft("unsaved words"));
    notesFolder.failWrites = true;
    await act(() => result.current.selectNote("/v/b.md"));
    expect(result.current.activePath).toBe("/v/a.md");
    expect(result.current.draft).toBe("unsaved words");
    expect(result.current.saveState).toBe("idle");
    expect(toasts()).toContain("Couldn't save note");
    await act(() => result.current.rename("/v/a.md", "renamed"));
    expect(notesFolder.files.has("/v/a.md")).toBe(true);

    notesFolder.failWrites = false;
    await act(() => result.current.selectNote("/v/b.md"));
    expect(notesFolder.files.get("/v/a.md")).toBe("unsaved words");
    expect(result.current.activePath).toBe("/v/b.md");
    expect(result.current.draft).toBe("beta");
  });

  it("saves before a rename and follows the renamed note", async () => {
    const { result } = await openNotesFolder();
    act(() => result.current.setDraft("edited"));
    await act(() => result.current.rename("/v/a.md", "plan"));
    expect(notesFolder.writes).toEqual([["/v/a.md", "edited"]]);
    expect(result.current.activePath).toBe("/v/plan.md");
    expect(notesFolder.files.get("/v/plan.md")).toBe("edited");
  });
});
