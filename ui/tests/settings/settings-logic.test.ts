import { describe, expect, it } from "vitest";

import { nvidiaNimBaseUrl } from "../../src/lib/profiles";
import { numberOrFallback } from "../../src/settings/fields";
import { newProfile, profileTitle } from "../../src/settings/ProfilesEditor";
import { anthropicBaseUrl, baseUrlForProvider, detectProvider, modelSuggestions } from "../../src/settings/providers";
import { settingsSections } from "../../src/settings/sections";
import { isRelayConfigured } from "../../src/settings/SyncSection";
import { incompatibleRelayText, relayCheckLine, snapshotToastText, syncRunToast, type NotebookSyncReport } from "../../src/settings/sync";
import { relayTokenSecretId } from "../../src/stores/appStore";

describe("provider detection", () => {
  it.each([
    ["https://api.anthropic.com", "anthropic"],
    ["http://api.anthropic.com/v1/messages", "anthropic"],
    ["https://eu.api.anthropic.com", "anthropic"],
    ["  https://API.Anthropic.com/  ", "anthropic"],
    ["https://anthropic.com", "openai_compatible"],
    ["https://notanthropic.com", "openai_compatible"],
    ["https://integrate.api.nvidia.com/v1", "nvidia_nim"],
    ["https://sub.integrate.api.nvidia.com/v1", "openai_compatible"],
    ["http://127.0.0.1:11434", "openai_compatible"],
    ["https://api.openai.com/v1", "openai_compatible"],
    ["ftp://files.example.com", null],
    ["api.openai.com/v1", null],
    ["", null],
  ])("%s → %s", (url, expected) => {
    expect(detectProvider(url)).toBe(expected);
  });
});

describe("number fields", () => {
  it.each([
    ["", 13, false, 13],
    ["  ", 22, false, 22],
    ["abc", 30, false, 30],
    ["0", 13, false, 13],
    ["15", 13, false, 15],
    [" 2222 ", 22, false, 2222],
    ["", 0, true, 0],
    ["x", 0, true, 0],
    ["0", 0, true, 0],
    ["45", 0, true, 45],
  ])("%j with fallback %d (zero allowed %s) stores %d", (text, fallback, zeroAllowed, expected) => {
    expect(numberOrFallback(text, fallback, zeroAllowed)).toBe(expected);
  });
});

describe("choosing a provider by hand", () => {
  it.each([
    ["nvidia_nim", "anthropic", "https://x", nvidiaNimBaseUrl],
    ["anthropic", "openai_compatible", "http://127.0.0.1:8080/v1", anthropicBaseUrl],
    ["openai_compatible", "openai_compatible", "http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1"],
    ["openai_compatible", "anthropic", anthropicBaseUrl, ""],
    ["openai_compatible", "nvidia_nim", nvidiaNimBaseUrl, ""],
  ] as const)("%s from %s", (next, provider, baseUrl, expected) => {
    expect(baseUrlForProvider(next, { provider, baseUrl })).toBe(expected);
  });

  it("offers the built-in model lists of each provider", () => {
    expect(modelSuggestions.anthropic.map((entry) => entry.value)).toEqual(["claude-opus-4-8", "claude-sonnet-4-6", "claude-haiku-4-5", "claude-opus-4-7"]);
    expect(modelSuggestions.nvidia_nim).toHaveLength(13);
    expect(modelSuggestions.openai_compatible).toHaveLength(48);
    expect(new Set(modelSuggestions.openai_compatible.map((entry) => entry.value)).size).toBe(48);
    expect(modelSuggestions.openai_compatible.every((entry) => entry.label && entry.hint)).toBe(true);
  });
});

describe("profiles", () => {
  it("makes new profiles with a short random id and empty fields", () => {
    const profile = newProfile();
    expect(profile.id).toMatch(/^mp-[0-9a-z]{1,8}$/);
    expect(profile).toMatchObject({ name: "New profile", provider: "openai_compatible", model: "", baseUrl: "", secretId: "" });
  });

  it.each([
    [{ name: "Work", model: "gpt-4o" }, "Work"],
    [{ name: "", model: "gpt-4o" }, "gpt-4o"],
    [{ name: "", model: "" }, "Untitled"],
  ])("titles %j as %s", (fields, expected) => {
    expect(profileTitle({ ...newProfile(), ...fields })).toBe(expected);
  });
});

describe("relay and sync texts", () => {
  const report = (state: string, conflicts: string[] = []): NotebookSyncReport => ({
    state,
    pushedChanges: 3,
    pushedObjects: 3,
    pulledChanges: 2,
    appliedNotes: 2,
    conflicts,
    message: null,
  });

  it.each([
    [report("idle"), { title: "Sync complete", description: "3 pushed · 2 applied", variant: "success" }],
    [report("conflicted", ["a.md", "b.md"]), { title: "Sync: Conflicts to review", description: "3 pushed · 2 applied · 2 conflict(s)", variant: "default" }],
    [report("offline"), { title: "Sync: Offline", description: "3 pushed · 2 applied", variant: "error" }],
    [report("auth_required"), { title: "Sync: Sign-in required", description: "3 pushed · 2 applied", variant: "error" }],
    [report("strange"), { title: "Sync: strange", description: "3 pushed · 2 applied", variant: "error" }],
  ])("a run ending %#", (answer, toast) => {
    expect(syncRunToast(answer)).toEqual(toast);
  });

  it("describes probes and snapshots", () => {
    const check = { reachable: true, compatible: false, protocol: "other.relay", version: "2.0" };
    expect(relayCheckLine(check)).toBe("Reachable · other.relay 2.0 · incompatible with this app");
    expect(relayCheckLine({ ...check, compatible: true })).toBe("Reachable · other.relay 2.0 · compatible");
    expect(incompatibleRelayText(check)).toBe("Relay speaks other.relay 2.0, which this app does not support.");
    expect(snapshotToastText({ scanned: 5, added: 2, unchanged: 3 })).toBe("2 change(s) added · 3 unchanged · 5 scanned");
  });

  it.each([
    [{ host: "self_hosted", relayUrl: "http://r" }, "tok", true],
    [{ host: "self_hosted", relayUrl: "http://r" }, "", false],
    [{ host: "self_hosted", relayUrl: "" }, "tok", false],
    [{ host: "off", relayUrl: "http://r" }, "tok", false],
  ] as const)("relay %j with token %j is configured: %s", (sync, token, expected) => {
    const secrets = [{ id: relayTokenSecretId, name: "t", category: "token", value: token, tags: [], createdAt: "", updatedAt: "" }];
    expect(isRelayConfigured(sync, secrets)).toBe(expected);
  });

  it("lists the ten sections in order, Workspace first", () => {
    expect(settingsSections.map((section) => section.label)).toEqual([
      "Workspace",
      "Notebook sync",
      "Appearance",
      "Terminal",
      "Servers & SSH",
      "Kubernetes",
      "Secrets",
      "Notes",
      "AI & Runbooks",
      "Security",
    ]);
  });
});
