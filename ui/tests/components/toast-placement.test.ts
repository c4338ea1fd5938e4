import { describe, expect, it } from "vitest";

import { toastStackBottom } from "../../src/components/shell/toastPlacement";

const viewport = { width: 1280, height: 820 };
const box = (left: number, top: number, right: number, bottom: number) => ({ left, top, right, bottom });

describe("toast stack placement", () => {
  it.each([
    ["nothing to keep clear", [], 16],
    // The assistant's question row across the terminal, under the stack: the stack rises above it.
    ["the question row", [box(68, 780, 1280, 812)], 820 - 780 + 8],
    // Its error line with Retry above that row: the higher of the two counts.
    ["the error line and the row", [box(68, 780, 1280, 812), box(80, 752, 1260, 770)], 820 - 752 + 8],
    // The session memory's foot at the right edge.
    ["the capture buttons", [box(978, 720, 1280, 820)], 820 - 720 + 8],
    // A control left of the stack, one in the upper half, and an empty (hidden) box change nothing.
    ["controls elsewhere", [box(68, 780, 900, 812), box(978, 100, 1280, 140), box(1000, 0, 1000, 0)], 16],
  ])("%s", (_case, controls, bottom) => {
    expect(toastStackBottom(controls, viewport)).toBe(bottom);
  });
});
