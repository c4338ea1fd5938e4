import { describe, expect, it } from "vitest";

import { bannerConnected, bannerOpening, bannerText, openFailureText, openRoute, tagline } from "../../src/terminal/banner";
import {
  blockAtLine,
  blockCopyText,
  highlightFrame,
  rowUnderPointer,
  spanBlocks,
  tickSignature,
  tickStep,
} from "../../src/terminal/blocks";
import { decideKey, type KeyLike } from "../../src/terminal/keys";
import { stripPrompt } from "../../src/terminal/prompt";
import { fontFamilyFor, themeFor } from "../../src/terminal/themes";

describe("stripPrompt", () => {
  it.each([
    ["user@host:~$ ls -la", "ls -la"],
    ["root@box:/# systemctl restart nginx", "systemctl restart nginx"],
    ["% git status", "git status"],
    ["PS> Get-Item .", "Get-Item ."],
    ["  no prompt here  ", "no prompt here"],
    ["$ echo a > out.txt", "out.txt"],
    ["$ ", ""],
    ["price$5", "price$5"],
    ["a$\tb", "b"],
  ])("%j gives %j", (line, command) => {
    expect(stripPrompt(line)).toBe(command);
  });
});

describe("connection banner", () => {
  const dim = "\x1b[2m";
  const reset = "\x1b[0m";
  it("writes the local banner lines joined by CRLF and ends with an empty line", () => {
    expect(bannerText("local", "Local")).toBe(`${dim}Tessak — ${tagline}${reset}\r\n${dim}Local shell${reset}\r\n\r\n`);
  });
  it("names the target in violet after a green tick for remote kinds", () => {
    const ssh = bannerText("ssh", "web-1").split("\r\n");
    expect(ssh[1]).toBe(`${dim}Establishing SSH session…${reset}`);
    expect(ssh[2]).toBe(`\x1b[38;5;114m✓${reset} Connected to \x1b[38;5;141mweb-1${reset}`);
    expect(ssh[3].startsWith(`${dim}Authenticated with SSH key · `)).toBe(true);
    const kube = bannerText("kubernetes", "prod").split("\r\n");
    expect(kube[1]).toBe(`${dim}Activating cluster context…${reset}`);
    expect(kube[2]).toBe(`\x1b[38;5;114m✓${reset} kubectl context → \x1b[38;5;141mprod${reset}`);
    expect(kube[3].startsWith(`${dim}KUBECONFIG set automatically · `)).toBe(true);
    expect(bannerText("ssh", "x").endsWith(`${reset}\r\n\r\n`)).toBe(true);
  });
  it.each(["ssh", "kubernetes", "local"] as const)("a %s banner is its opening lines, then the connected ones", (kind) => {
    expect(bannerOpening(kind, "web-1") + bannerConnected(kind, "web-1")).toBe(bannerText(kind, "web-1"));
  });
  it("claims no connection before the session has stayed up", () => {
    expect(bannerOpening("ssh", "web-1")).toBe(`${dim}Tessak — ${tagline}${reset}\r\n${dim}Establishing SSH session…${reset}\r\n`);
    expect(bannerOpening("kubernetes", "prod")).not.toContain("→");
    expect(bannerConnected("ssh", "web-1").startsWith(`\x1b[38;5;114m✓${reset} Connected to `)).toBe(true);
    expect(bannerConnected("local", "Local")).toBe("");
  });
  it.each([
    ["ssh", "srv-1", "ssh", "Connection failed: "],
    ["ssh", undefined, "local", "Shell error: "],
    ["kubernetes", "cl-1", "kubernetes", "Could not open cluster: "],
    ["kubernetes", undefined, "local", "Shell error: "],
    ["local", "ignored", "local", "Shell error: "],
  ] as const)("%s with refId %j opens through %s", (kind, refId, route, prefix) => {
    expect(openRoute(kind, refId)).toBe(route);
    expect(openFailureText(openRoute(kind, refId), "boom")).toBe(`\r\n\x1b[31m${prefix}boom\x1b[0m\r\n`);
  });
  it("reads the font and palette from the settings", () => {
    expect(fontFamilyFor("JetBrains Mono")).toBe('"JetBrains Mono", ui-monospace, monospace');
    expect(themeFor("dracula").background).toBe("#282a36");
    expect(themeFor("unknown").background).toBe("#0c0c10");
  });
});

describe("key decisions", () => {
  const key = (over: Partial<KeyLike>): KeyLike => ({ key: "c", ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...over });
  it.each([
    ["Ctrl+C", key({ ctrlKey: true }), false, { kind: "control", data: "\x03" }],
    ["Ctrl+A", key({ key: "a", ctrlKey: true }), false, { kind: "control", data: "\x01" }],
    ["Ctrl+Z", key({ key: "z", ctrlKey: true }), false, { kind: "control", data: "\x1a" }],
    ["Ctrl+T", key({ key: "t", ctrlKey: true }), false, { kind: "control", data: "\x14" }],
    ["Ctrl+K", key({ key: "k", ctrlKey: true }), false, { kind: "control", data: "\x0b" }],
    ["Ctrl+W by code on another layout", key({ key: "ц", code: "KeyW", ctrlKey: true }), false, { kind: "control", data: "\x17" }],
    ["Ctrl+Alt+C", key({ ctrlKey: true, altKey: true }), false, { kind: "terminal" }],
    ["Ctrl+Shift+C", key({ key: "C", ctrlKey: true, shiftKey: true }), false, { kind: "copy" }],
    ["Ctrl+Shift+V", key({ key: "V", ctrlKey: true, shiftKey: true }), false, { kind: "paste" }],
    ["Ctrl+Shift+K", key({ key: "K", ctrlKey: true, shiftKey: true }), false, { kind: "page" }],
    ["Ctrl+1", key({ key: "1", ctrlKey: true }), false, { kind: "terminal" }],
    ["plain c", key({}), false, { kind: "terminal" }],
    ["Cmd+C on a Mac", key({ metaKey: true }), true, { kind: "copy" }],
    ["Ctrl+C on a Mac", key({ ctrlKey: true }), true, { kind: "control", data: "\x03" }],
    ["Ctrl+Shift+C on a Mac", key({ key: "C", ctrlKey: true, shiftKey: true }), true, { kind: "control", data: "\x03" }],
  ])("%s", (_name, event, mac, decision) => {
    expect(decideKey(event, mac)).toEqual(decision);
  });
});

describe("output highlight", () => {
  const geometry = { paneTop: 100, rowsTop: 104, rowsHeight: 170, rows: 10 };
  it.each([
    [0, null],
    [4, 0],
    [20.9, 0],
    [21, 1],
    [173, 9],
    [174, null],
  ])("pointer at %d is over row %j", (pointerY, row) => {
    expect(rowUnderPointer({ ...geometry, pointerY })).toBe(row);
  });
  it("has no row without a height", () => {
    expect(rowUnderPointer({ ...geometry, rowsHeight: 0, pointerY: 10 })).toBeNull();
  });

  const blocks = spanBlocks(
    [
      { id: "s:2", command: "b", line: 5 },
      { id: "s:1", command: "a", line: 2 },
    ],
    9,
  );
  it("spans each block to the line before the next and the last to the line before the cursor", () => {
    expect(blocks.map((block) => [block.id, block.line, block.end])).toEqual([
      ["s:1", 2, 4],
      ["s:2", 5, 8],
    ]);
    expect(spanBlocks([{ id: "x", command: "", line: 7 }], 7)[0].end).toBe(7);
    expect(blockAtLine(blocks, 4)?.id).toBe("s:1");
    expect(blockAtLine(blocks, 1)).toBeNull();
  });
  it("frames the rows in view with an inset and 3 px above and below", () => {
    expect(highlightFrame(blocks[1], 3, 4, 17, 4, 10)).toEqual({ top: 4 + 2 * 17 - 3, height: 2 * 17 + 6, inset: 4 });
    expect(highlightFrame(blocks[0], 0, 10, 17, 0, 4)?.inset).toBe(2);
    expect(highlightFrame(blocks[0], 20, 10, 17, 0, 4)).toBeNull();
  });
  it("copies every line right-trimmed without trailing blank lines", () => {
    expect(blockCopyText(["$ ls   ", "a.txt  ", "b.txt\t", "   ", ""])).toBe("$ ls\na.txt\nb.txt");
  });
});

describe("tick boxes", () => {
  it.each([
    ["ls", ["$ ls", "a  ", "b", ""], { command: "ls", output: "a\nb" }],
    ["", ["$ uptime", "up 3 days"], { command: "uptime", output: "up 3 days" }],
    ["", ["$ ", "", "  "], null],
    ["", ["$ ", "stray output"], { command: "", output: "stray output" }],
    ["make", ["$ make"], { command: "make", output: "" }],
  ])("command %j over %j", (command, lines, step) => {
    expect(tickStep(command, lines)).toEqual(step);
  });
  it("changes its signature only with id, rounded top, command or output length", () => {
    const box = { id: "s:1", top: 20.4, step: { command: "ls", output: "abc" } };
    expect(tickSignature([box, { ...box, id: "s:2", top: 37.6 }])).toBe("s:1:20:ls:3|s:2:38:ls:3");
    expect(tickSignature([{ ...box, top: 20.2 }])).toBe(tickSignature([box]));
    expect(tickSignature([{ ...box, step: { command: "ls", output: "xyz" } }])).toBe(tickSignature([box]));
  });
});
