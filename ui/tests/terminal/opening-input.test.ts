import { describe, expect, it } from "vitest";

import { createOpeningInput, settleOpening } from "../../src/terminal/openingInput";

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
    expect(keys.failed()).toBe(true);
    expect(written).toEqual([]);
    keys.send("y");
    expect(written).toEqual(["y"]);
  });

  // A cluster shell whose context switch failed runs in whatever context was current: keys meant
  // for the cluster must not reach it. The pane is told whether anything was dropped.
  it.each([
    { answer: null, typed: ["kubectl delete ", "pod x\r"], sent: ["kubectl delete pod x\r"], dropped: false },
    { answer: { contextError: "kubectl config use-context exited with status 1" }, typed: ["kubectl delete ", "pod x\r"], sent: [], dropped: true },
    { answer: { contextError: "kubectl config use-context exited with status 1" }, typed: [], sent: [], dropped: false },
  ])("after the answer $answer, keys typed meanwhile are sent: $sent", ({ answer, typed, sent, dropped }) => {
    const { written, keys } = input();
    typed.forEach((data) => keys.send(data));
    expect(settleOpening(keys, answer)).toBe(dropped);
    expect(written).toEqual(sent);
    keys.send("later");
    expect(written).toEqual([...sent, "later"]);
  });
});
