import { describe, expect, it } from "vitest";

import {
  addPair,
  clampRatio,
  doubleTabCloseTarget,
  dropPairPicks,
  moveBefore,
  moveToEnd,
  readDragData,
  dragData,
  reconcilePairs,
  reconcileTabOrder,
  splitButtonTitle,
  splitNeighbour,
  stripItems,
  type SplitPair,
} from "../../src/terminal/workspaceRules";

const pair = (primaryId: string, secondaryId: string, aiOwnerId = primaryId): SplitPair => ({ primaryId, secondaryId, aiOwnerId });

describe("tab order and pairs", () => {
  it.each([
    [["b", "a"], ["a", "b", "c"], ["b", "a", "c"]],
    [["x", "b"], ["a", "b"], ["b", "a"]],
    [[], ["a"], ["a"]],
  ])("order %j over sessions %j is %j", (order, sessions, expected) => {
    expect(reconcileTabOrder(order, sessions)).toEqual(expected);
  });

  it("drops broken pairs and gives a lost owner back to the primary", () => {
    const pairs = [pair("a", "b", "z"), pair("c", "gone"), pair("d", "d")];
    expect(reconcilePairs(pairs, ["a", "b", "c", "d"])).toEqual([pair("a", "b", "a")]);
  });

  it("shows a double tab at the place of its first session", () => {
    const items = stripItems(["c", "b", "x", "a"], [pair("a", "b")]);
    expect(items.map((item) => (item.kind === "single" ? item.id : `${item.pair.primaryId}+${item.pair.secondaryId}`))).toEqual([
      "c",
      "a+b",
      "x",
    ]);
  });

  it("pairing dissolves every pair holding either session", () => {
    expect(addPair([pair("a", "b"), pair("c", "d")], "e", "b")).toEqual([pair("c", "d"), pair("e", "b")]);
    expect(addPair([pair("a", "b")], "a", "a")).toEqual([pair("a", "b")]);
  });

  it.each([
    ["after the active one, skipping paired sessions", ["a", "b", "c", "d"], "a", [pair("b", "c")], "d"],
    ["the nearest before when none after is free", ["a", "b", "c", "d"], "d", [pair("a", "b")], "c"],
    ["the next session when every other is paired", ["a", "b", "c"], "a", [pair("b", "c")], "b"],
    ["the previous one at the end", ["a", "b", "c"], "c", [pair("a", "b")], "b"],
    ["nobody when alone", ["a"], "a", [], null],
  ])("the split neighbour is %s", (_name, ids, active, pairs, expected) => {
    expect(splitNeighbour(ids, active, pairs)).toBe(expected);
  });

  it("closes the active session of a complete pair, else this pair's secondary", () => {
    const pairs = [pair("a", "b"), pair("c", "d")];
    expect(doubleTabCloseTarget(pairs[0], pairs, "a")).toBe("a");
    expect(doubleTabCloseTarget(pairs[0], pairs, "d")).toBe("d");
    expect(doubleTabCloseTarget(pairs[0], pairs, "e")).toBe("b");
    expect(doubleTabCloseTarget(pairs[0], pairs, null)).toBe("b");
  });

  it("keeps the ratio between 0.18 and 0.82", () => {
    expect([clampRatio(0), clampRatio(0.5), clampRatio(1)]).toEqual([0.18, 0.5, 0.82]);
  });

  it("names the pairing modifier in the split button's title", () => {
    expect(splitButtonTitle(false)).toBe("Split current terminal with a neighbor. Alt+click tabs to choose a pair.");
    expect(splitButtonTitle(true)).toBe("Split current terminal with a neighbor. Cmd+click tabs to choose a pair.");
  });
});

describe("drops", () => {
  const order = ["a", "b", "c", "d", "e"];
  it.each([
    [["d"], ["b"], ["a", "d", "b", "c", "e"]],
    [["d", "e"], ["a"], ["d", "e", "a", "b", "c"]],
    [["a"], ["d", "e"], ["b", "c", "a", "d", "e"]],
    [["b"], ["b"], null],
    [["b", "c"], ["c", "d"], null],
  ])("moving %j before %j", (dragged, target, expected) => {
    expect(moveBefore(order, dragged, target)).toEqual(expected);
  });
  it("the empty strip moves to the end", () => {
    expect(moveToEnd(order, ["b", "a"])).toEqual(["c", "d", "e", "b", "a"]);
  });
  it("carries ids joined by commas", () => {
    expect(readDragData(dragData(["a", "b"]))).toEqual(["a", "b"]);
  });
  it.each([
    ["first ids of each side", ["a"], ["b", "c"], null, ["a", "b"]],
    ["the active one on the target side", ["a"], ["b", "c"], "c", ["a", "c"]],
    ["the active one on the dragged side", ["a", "b"], ["c"], "b", ["b", "c"]],
    ["a target side with only the dragged pick", ["a"], ["a"], null, null],
    ["closed ids skipped", ["zz", "a"], ["b"], null, ["a", "b"]],
  ])("%s", (_name, dragged, target, active, expected) => {
    expect(dropPairPicks(dragged, target, active, order)).toEqual(expected);
  });
});
