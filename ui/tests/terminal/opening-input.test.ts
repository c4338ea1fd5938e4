import { describe, expect, it } from "vitest";

import { createOpeningInput } from "../../src/terminal/openingInput";

function input() {
  const written: string[] = [];
  return { written, keys: createOpeningInput((data) => written.push(data)) };
}

describe("input while the session opens", () => {
  it("keys typed before the open answers reach the shell after it, in order, and later keys at once", () => {
    const { written, keys } = input();
    keys.send("kubectl get ");
    keys.send("pods");
    keys.send("\r");
    expect(written).toEqual([]);
    keys.opened();
    expect(written).toEqual(["kubectl get pods\r"]);
    keys.send("x");
    expect(written).toEqual(["kubectl get pods\r", "x"]);
  });

  it("keys typed before a failed open go nowhere", () => {
    const { written, keys } = input();
    keys.send("secret\r");
    keys.failed();
    expect(written).toEqual([]);
    keys.send("y");
    expect(written).toEqual(["y"]);
  });
});
