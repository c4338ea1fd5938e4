import { describe, expect, it } from "vitest";

import { createOutputWriter } from "../../src/terminal/outputWriter";

// An emulator whose parsing finishes only when the test says so.
function fakeEmulator() {
  const writes: { data: string; parsed: () => void }[] = [];
  return { writes, write: (data: string, parsed: () => void) => writes.push({ data, parsed }) };
}

const settled = async () => {
  for (let turn = 0; turn < 5; turn += 1) await Promise.resolve();
};

describe("createOutputWriter", () => {
  it("writes one delivery as one write and the next only once the previous is parsed", async () => {
    const emulator = fakeEmulator();
    const writer = createOutputWriter(emulator.write);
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

  it("lets go of written and waiting output when closed, and writes nothing more", async () => {
    const emulator = fakeEmulator();
    const writer = createOutputWriter(emulator.write);
    const taken: string[] = [];
    writer.push("written").then(() => taken.push("written"));
    await settled();
    writer.push("waiting").then(() => taken.push("waiting"));
    writer.close();
    await settled();
    expect(taken).toEqual(["written", "waiting"]);

    await writer.push("late");
    emulator.writes[0].parsed();
    await settled();
    expect(emulator.writes.map((write) => write.data)).toEqual(["written"]);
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
