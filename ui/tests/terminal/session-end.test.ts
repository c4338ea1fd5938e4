import { describe, expect, it } from "vitest";

import { sessionEndText } from "../../src/terminal/banner";
import { watchSessionEnd } from "../../src/terminal/sessionEnd";

const settle = () => new Promise((done) => setTimeout(done, 0));

// A back end whose session table the test sets: whether a session is found under the id.
function watch() {
  const back = { open: true, probes: 0 };
  const ended: string[] = [];
  const ending = watchSessionEnd<string>(
    async () => {
      back.probes += 1;
      return back.open;
    },
    (detail) => ended.push(detail),
  );
  return { back, ended, ending };
}

describe("session end", () => {
  it("an exit while a session is still found under the id is an older session's", async () => {
    const { back, ended, ending } = watch();
    ending.opened();
    ending.exited("stale");
    await settle();
    expect(ended).toEqual([]);
    back.open = false;
    ending.exited("own");
    ending.exited("again");
    await settle();
    expect(ended).toEqual(["own"]);
  });

  it("an exit before the open has answered waits for the answer", async () => {
    const { back, ended, ending } = watch();
    back.open = false;
    ending.exited("early");
    await settle();
    expect(back.probes).toBe(0);
    expect(ended).toEqual([]);
    ending.opened();
    await settle();
    expect(ended).toEqual(["early"]);
  });

  it("a stale exit before the open is dropped once the newer session is found", async () => {
    const { back, ended, ending } = watch();
    ending.exited("stale");
    ending.opened();
    await settle();
    expect(back.probes).toBe(1);
    expect(ended).toEqual([]);
  });

  it.each([
    ["ssh", 255, false, "Connection failed: ssh exited with status 255"],
    ["kubernetes", 1, false, "Could not open cluster: the shell exited with status 1"],
    ["ssh", undefined, false, "Connection failed: ssh ended"],
    ["ssh", 0, false, "Connection failed: ssh exited with status 0"],
    ["ssh", 255, true, "Connection closed: ssh exited with status 255"],
    ["kubernetes", 130, true, "Cluster session closed: the shell exited with status 130"],
    ["ssh", undefined, true, "Connection closed: ssh ended"],
  ] as const)("the %s end line for status %s, shown connected %s", (route, code, shownConnected, text) => {
    expect(sessionEndText(route, code, shownConnected)).toBe(`\r\n\x1b[31m${text}\x1b[0m\r\n`);
  });

  it("a remote session that ends well after it connected, and a local shell, write nothing", () => {
    expect(sessionEndText("ssh", 0, true)).toBeNull();
    expect(sessionEndText("kubernetes", 0, true)).toBeNull();
    expect(sessionEndText("local", 1, false)).toBeNull();
    expect(sessionEndText("local", 1, true)).toBeNull();
  });
});
