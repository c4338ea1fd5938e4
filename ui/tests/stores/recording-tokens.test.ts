import { beforeEach, describe, expect, it } from "vitest";

import { capStepOutput, finalizedSteps, outputBeforePrompt, truncationMarker, useRecordingStore } from "../../src/stores/recordingStore";
import { maxUsageRecords, parseUsageRecords, useTokenUsageStore } from "../../src/stores/tokenUsageStore";
import { useAppStore } from "../../src/stores/appStore";

describe("capStepOutput", () => {
  it("keeps up to 65536 characters as they are", () => {
    const text = "x".repeat(65536);
    expect(capStepOutput(text)).toBe(text);
  });

  it("keeps the beginning and the latest 32768 characters around one marker, however much arrives", () => {
    const head = "h".repeat(32768);
    let output = "";
    for (let i = 0; i < 40; i += 1) output = capStepOutput(output + (i === 0 ? head : "") + `chunk-${i};`.repeat(500));
    expect(output.startsWith(head)).toBe(true);
    expect(output.split(truncationMarker)).toHaveLength(2);
    expect(output.endsWith("chunk-39;")).toBe(true);
    expect(output.length).toBe(65536 + truncationMarker.length);
  });
});

describe("finalizedSteps", () => {
  const steps = [{ command: "ls", output: "a", timestamp: "t0" }];
  it.each([
    ["no current step", null, steps],
    ["blank command and blank output dropped", { command: "  ", outputBuf: " \n ", timestamp: "t1" }, steps],
    ["command without output kept", { command: " df -h ", outputBuf: "", timestamp: "t1" }, [...steps, { command: "df -h", output: "", timestamp: "t1" }]],
    ["output without command kept", { command: "", outputBuf: "boot\n", timestamp: "t1" }, [...steps, { command: "", output: "boot\n", timestamp: "t1" }]],
  ])("%s", (_name, current, expected) => {
    expect(finalizedSteps({ steps, current })).toEqual(expected);
  });
});

describe("outputBeforePrompt", () => {
  it.each([
    ["next command: its prompt line goes", "\nfile-a\n$ pwd", true, "\nfile-a\n"],
    ["next command on a line without prompt", "\nout\n> cat <<EOF", true, "\nout\n"],
    ["next command, all on one line", "$ ls", true, ""],
    ["stopped at a bare prompt: it goes", "\nfile-a\nuser@host:~$ ", false, "\nfile-a\n"],
    ["stopped while a line is still being written: kept", "\n[####      ] 40%", false, "\n[####      ] 40%"],
    ["stopped after a whole line", "\ndone\n", false, "\ndone\n"],
  ])("%s", (_name, output, nextCommandBegan, expected) => {
    expect(outputBeforePrompt(output, nextCommandBegan)).toBe(expected);
  });
});

describe("recordingStore", () => {
  beforeEach(() => useRecordingStore.getState().reset());

  it("records steps, stops with a reason, and ignores input while stopped", () => {
    const store = useRecordingStore.getState();
    store.start("s1", "Local — now", "local", "buffered");
    store.beginStep("uptime");
    store.appendOutput("up 3 days\n");
    store.beginStep("  ");
    useRecordingStore.getState().stopRecordingFor("other", "tab_closed");
    expect(useRecordingStore.getState().recording).toBe(true);
    useRecordingStore.getState().stopRecordingFor("s1", "tab_closed");
    const stopped = useRecordingStore.getState();
    expect(stopped).toMatchObject({ recording: false, stopReason: "tab_closed", current: null });
    expect(stopped.steps.map((step) => [step.command, step.output])).toEqual([["uptime", "up 3 days\n"]]);
    stopped.beginStep("ignored");
    stopped.appendOutput("ignored");
    expect(useRecordingStore.getState().steps).toHaveLength(1);
  });

  it("a step ends where the next command's prompt begins", () => {
    const store = useRecordingStore.getState();
    store.start("s1", "Local — now", "local", "buffered");
    // What a shell echoes: Enter, the output, the next prompt, then the next command as typed.
    store.beginStep("ls");
    store.appendOutput("\na.txt  b.txt\n$ ");
    store.appendOutput("p");
    store.appendOutput("wd");
    useRecordingStore.getState().beginStep("pwd");
    useRecordingStore.getState().appendOutput("\n/home/ops\n$ ");
    const steps = () => useRecordingStore.getState().currentSteps().map((step) => [step.command, step.output]);
    expect(steps()).toEqual([
      ["ls", "\na.txt  b.txt\n"],
      ["pwd", "\n/home/ops\n"],
    ]);
    useRecordingStore.getState().stop();
    expect(useRecordingStore.getState().steps.map((step) => step.output)).toEqual(["\na.txt  b.txt\n", "\n/home/ops\n"]);
  });

  it("discarding stops and resets", () => {
    useRecordingStore.getState().start("s1", "t", "ssh", "live");
    useRecordingStore.getState().beginStep("ls");
    useRecordingStore.getState().discardRecording();
    expect(useRecordingStore.getState()).toMatchObject({ recording: false, sessionId: null, steps: [], stopReason: null, mode: null });
  });
});

describe("token usage", () => {
  const valid = { id: "tok-1", createdAt: "2026-01-01T00:00:00Z", provider: "anthropic", model: "m", totalTokens: 3, inputTokens: 1, outputTokens: 2, durationMs: 5 };

  it.each([
    ["nothing stored", null, []],
    ["not JSON", "{oops", []],
    ["not a list", '{"a":1}', []],
  ])("%s gives an empty list", (_name, text, expected) => {
    expect(parseUsageRecords(text)).toEqual(expected);
  });

  it("drops records of the wrong shape and fills legacy defaults", () => {
    const { durationMs: _dropped, ...withoutDuration } = valid;
    const records = parseUsageRecords(
      JSON.stringify([
        { ...valid, service: "chat" },
        withoutDuration,
        { ...valid, id: 7 },
        "text",
        null,
        { ...valid, id: "tok-2", service: "ai_assistant", workspaceId: "w1", sessionKind: "ssh" },
      ]),
    );
    expect(records.map((record) => record.id)).toEqual(["tok-1", "tok-2"]);
    expect(records[0]).toMatchObject({
      service: "summarization",
      workspaceId: "legacy",
      workspaceName: "Legacy usage",
      workspaceRootPath: "",
      workspaceUserId: "legacy-user",
      workspaceUserDisplayName: "Unknown user",
      sessionKind: "local",
      sessionTitle: "Unknown session",
    });
    expect(records[1]).toMatchObject({ service: "ai_assistant", workspaceId: "w1", sessionKind: "ssh" });
  });

  it("records newest first with the workspace, caps the list and stores it", () => {
    useAppStore.setState({ workspaceInfo: null });
    useTokenUsageStore.setState({ records: [] });
    const input = { service: "ai_assistant" as const, provider: "anthropic", model: "m", sessionKind: "local", sessionTitle: "Local", inputTokens: 10, outputTokens: 4, durationMs: 9 };
    const first = useTokenUsageStore.getState().recordRequest(input);
    expect(first).toMatchObject({ totalTokens: 14, workspaceId: "local", workspaceName: "Local workspace", workspaceUserId: "local-owner", workspaceUserDisplayName: "Local admin" });
    expect(first.id).toMatch(/^tok-[0-9a-z]{1,8}$/);
    const older = Array.from({ length: maxUsageRecords - 1 }, (_, i) => ({ ...first, id: `tok-old${i}` }));
    useTokenUsageStore.setState({ records: [first, ...older] });
    useTokenUsageStore.getState().recordRequest({ ...input, sessionTitle: "newest" });
    const records = useTokenUsageStore.getState().records;
    expect(records).toHaveLength(maxUsageRecords);
    expect(records[0].sessionTitle).toBe("newest");
    expect(records[1].id).toBe(first.id);
    expect(records.at(-1)?.id).toBe(`tok-old${maxUsageRecords - 3}`);
    expect(JSON.parse(localStorage.getItem("tessak.tokenUsage.v1")!)).toHaveLength(maxUsageRecords);
    useTokenUsageStore.getState().clearUsage();
    expect(localStorage.getItem("tessak.tokenUsage.v1")).toBe("[]");
  });
});
