import { describe, expect, it } from "vitest";

import { MAX_WRITE_LENGTH, createOutputWriter } from "../../src/terminal/outputWriter";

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

  it("never joins more than the bound into one write, and takes each piece in with its own write", async () => {
    const emulator = fakeEmulator();
    const writer = createOutputWriter(emulator.write);
    const taken: string[] = [];
    const piece = (mark: string, length: number) => mark.repeat(length);
    const pieces = [
      piece("a", MAX_WRITE_LENGTH / 2),
      piece("b", MAX_WRITE_LENGTH / 2), // exactly at the bound with "a"
      piece("c", 1),
      piece("d", MAX_WRITE_LENGTH + 5), // longer than the bound: alone, and whole
      piece("e", 3),
      piece("f", 4),
    ];
    for (const data of pieces) writer.push(data).then(() => taken.push(data[0]));
    await settled();
    expect(emulator.writes.map((write) => write.data)).toEqual([pieces[0] + pieces[1]]);

    emulator.writes[0].parsed();
    await settled();
    // Only what the parsed write held is taken in; the next write is under way.
    expect(taken).toEqual(["a", "b"]);
    expect(emulator.writes.map((write) => write.data)).toEqual([pieces[0] + pieces[1], pieces[2]]);

    for (let index = 1; index < emulator.writes.length; index += 1) {
      emulator.writes[index].parsed();
      await settled();
    }
    expect(emulator.writes.map((write) => write.data)).toEqual([pieces[0] + pieces[1], pieces[2], pieces[3], pieces[4] + pieces[5]]);
    expect(emulator.writes.every((write) => write.data.length <= MAX_WRITE_LENGTH || write.data === pieces[3])).toBe(true);
    expect(taken).toEqual(["a", "b", "c", "d", "e", "f"]);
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
