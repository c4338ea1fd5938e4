import { describe, expect, it } from "vitest";

import { defaultRunbookName, reconcileSelection, runbookFileName, runbookStamp, stepKey } from "../../src/autodoc/names";
import {
  endpointText,
  isLocalProfile,
  providerLabel,
  qualityTone,
  redactionChip,
  redactionKindLabel,
  summaryLine,
} from "../../src/autodoc/preview";
import { findRunbookFolder } from "../../src/autodoc/runbookFolder";
import { estimateDocgenInputTokens, runbookDocument, timelineTable } from "../../src/autodoc/timeline";
import { chooseView, type ViewInput } from "../../src/autodoc/view";
import type { ModelProfile } from "../../src/lib/settings";
import type { NoteNode } from "../../src/lib/types";

const at = new Date(2026, 2, 5, 9, 7);

describe("names", () => {
  it("stamps the local date and minute with zero padding", () => {
    expect(runbookStamp(at)).toBe("2026-03-05 09-07");
  });
  it.each([
    ["web-1", "Runbook web-1 2026-03-05 09-07"],
    ['a\\b/c:d*e?f"g<h>i|j', "Runbook a-b-c-d-e-f-g-h-i-j 2026-03-05 09-07"],
    ["x".repeat(80), `Runbook ${"x".repeat(60)} 2026-03-05 09-07`],
  ])("default name of %j", (title, name) => {
    expect(defaultRunbookName({ title }, at)).toBe(name);
  });
  it.each([
    ["  Fix nginx  ", "Fix nginx"],
    ["   ", "Runbook web 2026-03-05 09-07"],
    ["/", "-"],
    ["a:b", "a-b"],
  ])("file name of %j is %j", (name, fileName) => {
    expect(runbookFileName(name, { title: "web" }, at)).toBe(fileName);
  });
  it("keys steps by position and command", () => {
    expect(stepKey({ command: "ls -la" }, 3)).toBe("3:ls -la");
  });
});

describe("step selection", () => {
  it.each([
    ["new keys arrive selected", [], [], ["0:a", "1:b"], ["0:a", "1:b"]],
    ["an unticked key stays unticked", ["0:a"], ["0:a", "1:b"], ["0:a", "1:b", "2:c"], ["0:a", "2:c"]],
    ["gone keys leave the selection", ["0:a", "1:b"], ["0:a", "1:b"], ["0:a"], ["0:a"]],
    ["a step whose command changed is new", [], ["0:l"], ["0:ls"], ["0:ls"]],
  ])("%s", (_name, selected, previous, keys, expected) => {
    expect([...reconcileSelection(new Set(selected), previous, keys)]).toEqual(expected);
  });
});

describe("timeline", () => {
  const time = (date: Date) => date.toISOString().slice(11, 16);
  const steps = [
    { command: " kubectl get pods | grep api ", output: "", timestamp: "2026-03-05T10:00:00Z" },
    { command: "", output: "x", timestamp: "2026-03-05T10:01:00Z" },
    { command: "no time", output: "" },
    { command: "bad time", output: "", timestamp: "yesterday" },
  ];
  it("writes English rows with escaped bars and a dash for an empty command", () => {
    expect(timelineTable(steps, "english", time)).toBe(
      "## Timeline\n\n| Time | Command |\n| --- | --- |\n| 10:00 | `kubectl get pods \\| grep api` |\n| 10:01 | `—` |\n",
    );
  });
  it("writes the Russian heading and header row", () => {
    expect(timelineTable(steps.slice(0, 1), "russian", time)).toBe(
      "## Таймлайн\n\n| Время | Команда |\n| --- | --- |\n| 10:00 | `kubectl get pods \\| grep api` |\n",
    );
  });
  it("has no table without a timestamp that parses, and the document is then the answer as it is", () => {
    expect(timelineTable(steps.slice(2), "english")).toBe("");
    expect(runbookDocument("# Doc  \n\n", "")).toBe("# Doc  \n\n");
    expect(runbookDocument("# Doc  \n\n", "## Timeline\n")).toBe("# Doc\n\n## Timeline\n");
  });
  it("estimates the generation's input tokens", () => {
    const transcript = {
      title: "T",
      kind: "local",
      language: "english",
      steps: Array.from({ length: 10 }, () => ({ command: "ls", output: "abc" })),
    };
    const n = 880 + 1 + 5 + 7 + 64 + 9 * (32 + 1 + 2 + 3) + (32 + 2 + 2 + 3);
    expect(estimateDocgenInputTokens(transcript)).toBe(Math.ceil(n / 4));
  });
});

describe("send preview", () => {
  const profile = (over: Partial<ModelProfile>): ModelProfile => ({
    id: "p",
    name: "P",
    provider: "openai_compatible",
    model: "m",
    baseUrl: "",
    secretId: "",
    ...over,
  });
  it.each([
    [profile({ provider: "anthropic" }), "anthropic", "api.anthropic.com", false],
    [profile({ provider: "nvidia_nim" }), "nvidia_nim", "integrate.api.nvidia.com", false],
    [profile({ baseUrl: "http://localhost:11434/v1" }), "OpenAI-compatible", "localhost:11434", true],
    [profile({ baseUrl: "http://127.0.0.1:8080" }), "OpenAI-compatible", "127.0.0.1:8080", true],
    [profile({ baseUrl: "http://0.0.0.0:1/v1" }), "OpenAI-compatible", "0.0.0.0:1", true],
    [profile({ baseUrl: "http://[::1]:9000/v1" }), "OpenAI-compatible", "[::1]:9000", true],
    [profile({ baseUrl: "https://LOCALHOST/v1" }), "OpenAI-compatible", "localhost", true],
    [profile({ baseUrl: "https://api.example.com/v1" }), "OpenAI-compatible", "api.example.com", false],
    [profile({ baseUrl: "not a url" }), "OpenAI-compatible", "not a url", false],
    [profile({ baseUrl: "" }), "OpenAI-compatible", "the configured endpoint", false],
    [profile({ provider: "anthropic", baseUrl: "http://localhost:1" }), "anthropic", "api.anthropic.com", false],
  ])("%j", (entry, label, endpoint, local) => {
    expect(providerLabel(entry)).toBe(label);
    expect(endpointText(entry)).toBe(endpoint);
    expect(isLocalProfile(entry)).toBe(local);
  });
  it("sums up steps, provider and model", () => {
    expect(summaryLine(1, profile({}))).toBe("1 step → OpenAI-compatible · m");
    expect(summaryLine(3, profile({ model: "" }))).toBe("3 steps → OpenAI-compatible");
    expect(summaryLine(0, null)).toBe("0 steps → the provider");
  });
  it.each([
    [{ kind: "aws_access_key", count: 3 }, "AWS access key ×3"],
    [{ kind: "assignment", count: 1 }, "Password / secret value"],
    [{ kind: "jwt", count: 2 }, "JWT ×2"],
    [{ kind: "new_kind_here", count: 1 }, "new kind here"],
  ])("chip %j reads %j", (count, chip) => {
    expect(redactionChip(count)).toBe(chip);
  });
  it("labels every known kind", () => {
    expect(
      ["anthropic_key", "openai_key", "google_api_key", "github_token", "slack_token", "private_key"].map(redactionKindLabel),
    ).toEqual(["Anthropic key", "OpenAI key", "Google API key", "GitHub token", "Slack token", "Private key"]);
  });
  it.each([
    [100, "success"],
    [90, "success"],
    [89, "warning"],
    [70, "warning"],
    [69, "destructive"],
  ])("a score of %i is %s", (score, tone) => {
    expect(qualityTone(score)).toBe(tone);
  });
});

describe("dialog view", () => {
  const none: ViewInput = { recordingHere: false, stoppedHereWithSteps: false, manualStepCount: 0, saved: false, manualView: "setup" };
  it.each([
    ["setup", none],
    ["recording", { ...none, recordingHere: true, saved: true, manualStepCount: 2 }],
    ["saved", { ...none, saved: true, stoppedHereWithSteps: true }],
    ["manual-setup", { ...none, manualStepCount: 2, stoppedHereWithSteps: true }],
    ["choose-commands", { ...none, manualStepCount: 2, manualView: "commands" as const }],
    ["stopped", { ...none, stoppedHereWithSteps: true }],
  ])("%s", (view, input) => {
    expect(chooseView(input)).toBe(view);
  });
});

describe("runbook folder", () => {
  const api = (tree: NoteNode[]) => {
    const calls: unknown[][] = [];
    return {
      calls,
      notesRoot: async (custom?: string | null) => {
        calls.push(["root", custom]);
        return "/vault";
      },
      notesTree: async () => tree,
      notesCreateFolder: async (root: string, parent: string, name: string) => {
        calls.push(["create", root, parent, name]);
        return `${parent}/${name}`;
      },
    };
  };
  it("finds a top-level folder ignoring case", async () => {
    const fake = api([
      { name: "runbooks.md", path: "/vault/runbooks.md", isDir: false },
      { name: "RUNBOOKS", path: "/vault/RUNBOOKS", isDir: true },
    ]);
    expect(await findRunbookFolder(fake, "", "Runbooks")).toEqual({ root: "/vault", folder: "/vault/RUNBOOKS" });
    expect(fake.calls).toEqual([["root", null]]);
  });
  it("creates it under the root when missing", async () => {
    const fake = api([{ name: "Other", path: "/vault/Other", isDir: true }]);
    expect(await findRunbookFolder(fake, "/custom", "Runbooks")).toEqual({ root: "/vault", folder: "/vault/Runbooks" });
    expect(fake.calls).toEqual([
      ["root", "/custom"],
      ["create", "/vault", "/vault", "Runbooks"],
    ]);
  });
});
