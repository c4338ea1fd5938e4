import { describe, expect, it } from "vitest";

import { stripAnsi } from "../../src/lib/ansi";
import { relativeTime } from "../../src/lib/time";
import { splitForMiddleCut } from "../../src/lib/middleCut";
import { safeWorkspaceName } from "../../src/lib/workspaceName";

describe("relativeTime", () => {
  const now = Date.parse("2026-03-10T12:00:00Z");
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    [0, "just now"],
    [59_999, "just now"],
    [60_000, "1m ago"],
    [59 * 60_000 + 59_999, "59m ago"],
    [3_600_000, "1h ago"],
    [23 * 3_600_000 + 3_599_999, "23h ago"],
    [86_400_000, "1d ago"],
    [7 * 86_400_000 - 1, "6d ago"],
  ])("%i ms ago reads %s", (ms, text) => {
    expect(relativeTime(ago(ms), now)).toBe(text);
  });

  it("shows the date from seven days on", () => {
    const at = ago(7 * 86_400_000);
    expect(relativeTime(at, now)).toBe(new Date(at).toLocaleDateString());
  });
});

describe("stripAnsi", () => {
  it.each([
    ["\x1b[1;32mgreen\x1b[0m", "green"],
    ["\x1b[?2004hprompt", "prompt"],
    ["\x1b[2 qcursor", "cursor"],
    ["\x1b]0;title\x07after", "after"],
    ["\x1b]8;;http://x\x1b\\link", "link"],
    ["\x1b(Bascii", "ascii"],
    ["\x1b=keypad\x1b>", "keypad"],
    ["\x1b7save\x1b8", "save"],
    ["bell\x07 here", "bell here"],
    ["line\r\nnext\r", "line\nnext"],
    ["plain text", "plain text"],
  ])("%j", (input, output) => {
    expect(stripAnsi(input)).toBe(output);
  });
});

describe("safeWorkspaceName", () => {
  it.each([
    ["Personal", "Personal"],
    ["Ops / Prod: main", "Ops - Prod- main"],
    ["a**b??c", "a-b-c"],
    ["Käse_1.0 -x", "Käse_1.0 -x"],
    ["  /// ", "-"],
    ["", "Tessak Workspace"],
    ["   ", "Tessak Workspace"],
  ])("%j", (name, safe) => {
    expect(safeWorkspaceName(name)).toBe(safe);
  });
});

describe("splitForMiddleCut", () => {
  // The tail always shows: the folder's own name, or the last 32 characters of a longer one.
  it.each([
    ["/root/.local/share/Tessak", "/root/.local/share", "/Tessak"],
    ["/home/ops/Tessak Workspaces/Personal", "/home/ops/Tessak Workspaces", "/Personal"],
    ["C:\\Users\\ops\\Personal", "C:\\Users\\ops", "\\Personal"],
    ["Personal", "", "Personal"],
    ["/Personal", "", "/Personal"],
    [`/data/${"x".repeat(40)}`, `/data/${"x".repeat(8)}`, "x".repeat(32)],
    ["", "", ""],
  ])("%j", (path, head, tail) => {
    expect(splitForMiddleCut(path)).toEqual({ head, tail });
    expect(head + tail).toBe(path);
  });
});
