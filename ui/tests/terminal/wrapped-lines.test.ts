import { Terminal } from "@xterm/xterm";
import { describe, expect, it, vi } from "vitest";

import { joinWrappedRows } from "../../src/terminal/blocks";
import { stripPrompt } from "../../src/terminal/prompt";
import { wrappedLineAt } from "../../src/terminal/useCommandBlocks";

// The emulator measures colours on a canvas, which the test page lacks; it does without.
vi.hoisted(() => {
  HTMLCanvasElement.prototype.getContext = () => null;
});

// A real emulator, not opened on the page: its buffer wraps as a pane's does.
describe("wrapped lines", () => {
  const emulator = async (text: string, cols = 20) => {
    const term = new Terminal({ cols, rows: 6, allowProposedApi: true });
    await new Promise<void>((done) => term.write(text, done));
    return term;
  };

  it("a command wider than the terminal is read whole from any of its rows, prompt and all", async () => {
    const command = "curl -sS https://upstream.internal/health | echo upstream-down | tr a-z A-Z";
    const term = await emulator(`$ ${command}`);
    const cursorRow = term.buffer.active.baseY + term.buffer.active.cursorY;
    expect(cursorRow).toBe(3);
    for (const row of [0, 1, 3]) expect(wrappedLineAt(term, row)).toEqual({ first: 0, text: `$ ${command}` });
    expect(stripPrompt(wrappedLineAt(term, cursorRow).text)).toBe(command);
    term.dispose();
  });

  it("a blank at a wrap stays in the line; lines that do not wrap stay apart", async () => {
    // 20 columns: the blank after "nineteen-chars-here" is the last cell of the first row.
    const term = await emulator("$ nineteen-chars-he next\r\nsecond line   \r\n$ ");
    expect(wrappedLineAt(term, 1)).toEqual({ first: 0, text: "$ nineteen-chars-he next" });
    expect(wrappedLineAt(term, 2)).toEqual({ first: 2, text: "second line" });
    expect(wrappedLineAt(term, 3)).toEqual({ first: 3, text: "$" });
    term.dispose();
  });

  it.each([
    [[{ text: "$ long comm", wrapped: false }, { text: "and  ", wrapped: true }, { text: "output  ", wrapped: false }], ["$ long command", "output"]],
    [[{ text: "tail of a line before", wrapped: true }, { text: "next", wrapped: false }], ["tail of a line before", "next"]],
    [[], []],
  ])("rows %j join into %j", (rows, lines) => {
    expect(joinWrappedRows(rows)).toEqual(lines);
  });
});
