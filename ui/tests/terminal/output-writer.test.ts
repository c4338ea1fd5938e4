import { describe, expect, it } from "vitest";

import {
  MAX_WRITE_LENGTH,
  MIN_WRITE_LENGTH,
  WRITE_BUDGET_MS,
  createOutputWriter,
} from "../../src/terminal/outputWriter";

// An emulator whose parsing finishes only when the test says so, at a time the test sets.
function fakeEmulator() {
  const writes: { data: string; parsed: () => void }[] = [];
  return { writes, write: (data: string, parsed: () => void) => writes.push({ data, parsed }) };
}

// A clock that moves only when the test says so.
function fakeClock() {
  const clock = { time: 0, now: () => clock.time };
  return clock;
}

const settled = async () => {
  for (let turn = 0; turn < 5; turn += 1) await Promise.resolve();
};

describe("createOutputWriter", () => {
  it("writes one delivery as one write, and the next only once the previous is parsed", async () => {
    const emulator = fakeEmulator();
    const clock = fakeClock();
    const writer = createOutputWriter(emulator.write, { now: clock.now });
    const taken: string[] = [];
    const push = (data: string) => writer.push(data).then(() => taken.push(data));

    push("a");
    push("b");
    await settled();
    expect(emulator.writes.map((write) => write.data)).toEqual(["ab"]);

    push("c");
    push("d");
    await settled();
    // Still parsing "ab": nothing is taken in and nothing else is written.
    expect(emulator.writes).toHaveLength(1);
    expect(taken).toEqual([]);

    emulator.writes[0].parsed();
    await settled();
    expect(taken).toEqual(["a", "b"]);
    expect(emulator.writes.map((write) => write.data)).toEqual(["ab", "cd"]);

    emulator.writes[1].parsed();
    await settled();
    expect(taken).toEqual(["a", "b", "c", "d"]);
    push("e");
    await settled();
    expect(emulator.writes.map((write) => write.data)).toEqual(["ab", "cd", "e"]);
  });

  it("sizes a write to the budget at the emulator's best recent rate, cutting pieces and taking each in with its end", async () => {
    const emulator = fakeEmulator();
    const clock = fakeClock();
    const writer = createOutputWriter(emulator.write, { now: clock.now });
    const taken: string[] = [];
    const flood = ["a", "b", "c", "d"].map((mark) => mark.repeat(1.5 * MAX_WRITE_LENGTH));
    for (const data of flood) writer.push(data).then(() => taken.push(data[0]));
    await settled();

    // No rate known yet: the smallest write.
    const parse = async (milliseconds: number) => {
      clock.time += milliseconds;
      emulator.writes.at(-1)!.parsed();
      await settled();
    };
    const lengths = () => emulator.writes.map((write) => write.data.length);
    expect(lengths()).toEqual([MIN_WRITE_LENGTH]);

    // The smallest write parsed in 24 ms: the next one holds what the budget takes at that rate.
    await parse(24);
    const atRate = (perMs: number) => Math.round(perMs * WRITE_BUDGET_MS);
    const measured = atRate(MIN_WRITE_LENGTH / 24);
    expect(measured).toBeGreaterThan(MIN_WRITE_LENGTH);
    expect(measured).toBeLessThan(MAX_WRITE_LENGTH);
    expect(lengths()).toEqual([MIN_WRITE_LENGTH, measured]);

    // A write that something else held up does not make the next one smaller: the best rate counts.
    await parse(1000);
    expect(lengths().at(-1)).toBe(measured);

    // Fast parsing: never more than the bound.
    await parse(1);
    expect(lengths().at(-1)).toBe(MAX_WRITE_LENGTH);
    expect(emulator.writes.every((write) => write.data.length <= MAX_WRITE_LENGTH)).toBe(true);

    // Only pieces whose end was parsed are taken in, in order; the output reads as it was pushed.
    expect(taken).toEqual([]);
    await parse(1);
    expect(taken).toEqual(["a"]);
    while (emulator.writes.map((write) => write.data).join("").length < flood.join("").length) await parse(1);
    await parse(1);
    expect(taken).toEqual(["a", "b", "c", "d"]);
    expect(emulator.writes.map((write) => write.data).join("")).toBe(flood.join(""));
  });

  it("slow parsing keeps writes at the smallest size, and a cut never splits a character", async () => {
    const emulator = fakeEmulator();
    const clock = fakeClock();
    const writer = createOutputWriter(emulator.write, { now: clock.now });
    // A character of two UTF-16 units straddles the smallest write's end.
    const text = "x".repeat(MIN_WRITE_LENGTH - 1) + "😀" + "y".repeat(MIN_WRITE_LENGTH * 2);
    void writer.push(text);
    await settled();
    expect(emulator.writes[0].data).toBe(text.slice(0, MIN_WRITE_LENGTH + 1));
    for (let turn = 0; turn < 3; turn += 1) {
      clock.time += 10_000;
      emulator.writes.at(-1)!.parsed();
      await settled();
    }
    expect(emulator.writes.map((write) => write.data.length)).toEqual([
      MIN_WRITE_LENGTH + 1,
      MIN_WRITE_LENGTH,
      MIN_WRITE_LENGTH,
    ]);
    expect(emulator.writes.map((write) => write.data).join("")).toBe(text);
  });

  it("lets go of written and waiting output when closed, and writes nothing more", async () => {
    const emulator = fakeEmulator();
    const clock = fakeClock();
    const writer = createOutputWriter(emulator.write, { now: clock.now });
    const taken: string[] = [];
    writer.push("x".repeat(MIN_WRITE_LENGTH * 2)).then(() => taken.push("long"));
    await settled();
    writer.push("waiting").then(() => taken.push("waiting"));
    writer.close();
    await settled();
    expect(taken).toEqual(["long", "waiting"]);

    await writer.push("late");
    emulator.writes[0].parsed();
    await settled();
    expect(emulator.writes).toHaveLength(1);
  });

  it("a held writer writes nothing until released, then the lead line before what waited", async () => {
    const emulator = fakeEmulator();
    const writer = createOutputWriter(emulator.write, { held: true });
    const taken: string[] = [];
    writer.push("motd").then(() => taken.push("motd"));
    writer.push("prompt").then(() => taken.push("prompt"));
    await settled();
    expect(emulator.writes).toEqual([]);
    expect(taken).toEqual([]);

    writer.release("connected\r\n");
    writer.release("again");
    await settled();
    expect(emulator.writes.map((write) => write.data)).toEqual(["connected\r\nmotdprompt"]);
    emulator.writes[0].parsed();
    writer.push("after");
    await settled();
    expect(taken).toEqual(["motd", "prompt"]);
    expect(emulator.writes.map((write) => write.data)).toEqual(["connected\r\nmotdprompt", "after"]);
  });

  it("a held writer released without a lead writes only what waited, and a closed one nothing", async () => {
    const emulator = fakeEmulator();
    const writer = createOutputWriter(emulator.write, { held: true });
    writer.push("Connection refused");
    writer.release();
    writer.push("failed");
    await settled();
    expect(emulator.writes.map((write) => write.data)).toEqual(["Connection refused"]);

    const closedOne = createOutputWriter(emulator.write, { held: true });
    const waited = closedOne.push("never");
    closedOne.close();
    await waited;
    closedOne.release("lead");
    await settled();
    expect(emulator.writes).toHaveLength(1);
  });
});
