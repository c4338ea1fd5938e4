import { describe, expect, it } from "vitest";

import { memoryItems, readyLabel, sessionDetail, stepDetail, stepTitle } from "../../src/assistant/memoryTimeline";
import {
  buildAssistantRequest,
  estimateAssistantTokens,
  estimateTextTokens,
  memoryHits,
  memoryIncident,
  retryConversation,
  type TerminalAiRequest,
} from "../../src/assistant/request";
import type { AssistantMessage } from "../../src/assistant/agent";
import type { RunbookHit } from "../../src/lib/types";

const hit = (over: Partial<RunbookHit> & { id: string }): RunbookHit => ({ title: over.id, score: 1, ...over }) as RunbookHit;

describe("session memory timeline", () => {
  const session = { kind: "ssh" as const, status: "connected" as const, title: "web-1" };
  it("opens with the session and numbers the last three steps among all steps", () => {
    const steps = Array.from({ length: 11 }, (_, index) => ({ command: `cmd ${index + 1}`, output: "" }));
    const items = memoryItems(session, steps);
    expect(items.map((item) => [item.number, item.title])).toEqual([
      [1, "Opened web-1"],
      [10, "cmd 9"],
      [11, "cmd 10"],
      [12, "cmd 11"],
    ]);
    expect(memoryItems(session, steps.slice(0, 2)).map((item) => item.number)).toEqual([1, 2, 3]);
  });
  it.each([
    ["  ls  ", "ls"],
    ["", "Captured terminal output"],
    ["x".repeat(42), "x".repeat(42)],
    ["x".repeat(43), `${"x".repeat(39)}…`],
  ])("titles command %j as %j", (command, title) => {
    expect(stepTitle(command)).toBe(title);
  });
  it.each([
    ["one line", "1 lines captured"],
    ["\na\nb\n\n", "2 lines captured"],
    ["  \n ", "Command captured"],
  ])("details output %j as %j", (output, detail) => {
    expect(stepDetail(output)).toBe(detail);
  });
  it("describes the session and the ready count", () => {
    expect(sessionDetail({ kind: "local", status: "connected" })).toBe("Local terminal · connected");
    expect(sessionDetail({ kind: "kubernetes", status: "connecting" })).toBe("Kubernetes · connecting");
    expect(sessionDetail({ kind: "ssh", status: "connected" })).toBe("SSH · connected");
    expect([readyLabel(1), readyLabel(2)]).toEqual(["1 step ready", "2 steps ready"]);
  });
});

describe("assistant request", () => {
  const messages: AssistantMessage[] = Array.from({ length: 11 }, (_, index) => ({
    role: index % 2 === 0 ? "user" : "assistant",
    content: `m${index}`,
  }));
  it("sends the earlier messages, at most the last 8, and memory from positive hits", () => {
    const hits = memoryHits([
      hit({ id: "a", score: 3, solution: "restart it", snippet: "s", date: "2026-01-02" }),
      hit({ id: "zero", score: 0 }),
      hit({ id: "b", score: 2, solution: "", snippet: "check logs", date: null }),
      hit({ id: "c", score: 1, snippet: "c" }),
      hit({ id: "d", score: 0.5, snippet: "d" }),
    ]);
    expect(hits.map((entry) => entry.id)).toEqual(["a", "b", "c"]);
    const request = buildAssistantRequest({
      sessionTitle: "web-1",
      sessionKind: "ssh",
      question: "m10",
      responseLength: "brief",
      messages,
      requestId: "rid",
      hits,
    });
    expect(request.history.map((message) => message.content)).toEqual(["m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"]);
    expect(request.memory).toEqual([
      { title: "a", date: "2026-01-02", excerpt: "restart it" },
      { title: "b", excerpt: "check logs" },
      { title: "c", excerpt: "c" },
    ]);
    expect(Object.keys(request)).toEqual(["sessionTitle", "sessionKind", "prompt", "responseLength", "history", "requestId", "memory"]);
  });
  it("sends an empty history with a first question", () => {
    const first = buildAssistantRequest({
      sessionTitle: "t",
      sessionKind: "local",
      question: "q",
      responseLength: "brief",
      messages: [{ role: "user", content: "q" }],
      requestId: "r",
      hits: [],
    });
    expect(first.history).toEqual([]);
    expect(memoryIncident(hit({ id: "x" }))).toEqual({ title: "x", excerpt: "" });
  });
  it("retries with the conversation up to the last question", () => {
    const again = retryConversation([
      { role: "user", content: "one" },
      { role: "assistant", content: "answer" },
      { role: "user", content: "two" },
      { role: "assistant", content: "late" },
    ]);
    expect(again?.question).toBe("two");
    expect(again?.messages.length).toBe(3);
    expect(retryConversation([])).toBeNull();
  });
});

describe("token estimates", () => {
  it.each([
    ["", 0],
    ["   ", 0],
    ["a", 1],
    ["abcd", 1],
    [" abcde ", 2],
    ["é".repeat(8), 2],
    ["😀😀", 1],
  ])("text %j is %i tokens", (text, tokens) => {
    expect(estimateTextTokens(text)).toBe(tokens);
  });
  const base: TerminalAiRequest = {
    sessionTitle: "web",
    sessionKind: "ssh",
    prompt: " why? ",
    responseLength: "brief",
    history: [],
    requestId: "r",
    memory: [],
  };
  it.each([
    ["a bare question", base, 460 + 3 + 3 + 5 + 4 + 96],
    [
      "history capped per message",
      { ...base, history: [{ role: "user" as const, content: "x".repeat(2000) }, { role: "assistant" as const, content: " hi " }] },
      460 + (4 + 1200) + (9 + 2) + 3 + 3 + 5 + 4 + 96,
    ],
    [
      "memory without a date counts 7 and blank excerpts do not count",
      {
        ...base,
        memory: [
          { title: "t", excerpt: "   " },
          { title: " title ", excerpt: "e".repeat(600) },
          { title: "d", date: "2026-01-01", excerpt: "x" },
        ],
      },
      460 + (5 + 7 + 500 + 8) + (1 + 10 + 1 + 8) + 160 + 3 + 3 + 5 + 4 + 96,
    ],
    ["a long prompt is capped", { ...base, prompt: "p".repeat(3000) }, 460 + 3 + 3 + 5 + 2400 + 96],
  ])("%s", (_name, request, n) => {
    expect(estimateAssistantTokens(request)).toBe(Math.max(1, Math.ceil(n / 4)));
  });
  it("counts only the last 8 history messages", () => {
    const history = Array.from({ length: 10 }, () => ({ role: "user" as const, content: "abc" }));
    expect(estimateAssistantTokens({ ...base, history })).toBe(Math.ceil((460 + 8 * 7 + 3 + 3 + 5 + 4 + 96) / 4));
  });
});
