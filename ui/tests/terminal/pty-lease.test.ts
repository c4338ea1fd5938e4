import { describe, expect, it } from "vitest";

import { makePtyLeases } from "../../src/terminal/ptyLease";

// A close the test finishes by hand, recording what the back end would see.
function backEnd() {
  const log: string[] = [];
  const pending: (() => void)[] = [];
  const close = (id: string) => () => {
    log.push(`close ${id}`);
    return new Promise<void>((done) => pending.push(done));
  };
  const open = (id: string) => log.push(`open ${id}`);
  return { log, close, open, finishCloses: () => pending.splice(0).forEach((done) => done()) };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

describe("pty leases", () => {
  it("opens a reused id only after the old pane's close has gone through", async () => {
    const leases = makePtyLeases();
    const back = backEnd();
    const old = leases.claim("local-0");
    await old.ready;
    back.open("local-0");

    leases.release(old, back.close("local-0"));
    const fresh = leases.claim("local-0");
    void fresh.ready.then(() => back.open("local-0"));
    await settle();
    expect(back.log).toEqual(["open local-0", "close local-0"]);

    back.finishCloses();
    await settle();
    expect(back.log).toEqual(["open local-0", "close local-0", "open local-0"]);
  });

  it("a late release of the old pane does not close the session a newer pane holds", async () => {
    const leases = makePtyLeases();
    const back = backEnd();
    const old = leases.claim("local-0");
    const fresh = leases.claim("local-0");
    await fresh.ready;
    leases.release(old, back.close("local-0"));
    expect(back.log).toEqual([]);

    leases.release(fresh, back.close("local-0"));
    expect(back.log).toEqual(["close local-0"]);
  });

  it("a failed close still lets the next holder open; other ids never wait", async () => {
    const leases = makePtyLeases();
    const first = leases.claim("a");
    leases.release(first, () => Promise.reject("terminal error: gone"));
    let opened = false;
    await leases.claim("a").ready.then(() => (opened = true));
    expect(opened).toBe(true);

    const back = backEnd();
    leases.release(leases.claim("b"), back.close("b"));
    let otherOpened = false;
    await leases.claim("c").ready.then(() => (otherOpened = true));
    expect(otherOpened).toBe(true);
  });
});
