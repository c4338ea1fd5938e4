import { describe, expect, it } from "vitest";

import { activeProfile, isProfileConfigured, profileById, profileSecretId, toProviderConfig } from "../../src/lib/profiles";
import { applySettingsPartial, defaultProfile, defaultSettings, mergeSettings, migrateAutoDoc, type ModelProfile } from "../../src/lib/settings";

const base = defaultSettings.autoDoc;
const profile = (id: string, extra: Partial<ModelProfile> = {}): ModelProfile => ({
  id,
  name: id,
  provider: "anthropic",
  model: "m",
  baseUrl: "",
  secretId: "",
  ...extra,
});

describe("mergeSettings", () => {
  it("lays each stored section over the defaults one level deep, keeping unknown keys", () => {
    const merged = mergeSettings(defaultSettings, {
      terminal: { fontSize: 15, futureKey: "kept" },
      notes: { vaultPath: "/v" },
      strangeSection: { x: 1 },
    });
    expect(merged.terminal).toEqual({ ...defaultSettings.terminal, fontSize: 15, futureKey: "kept" });
    expect(merged.notes.vaultPath).toBe("/v");
    expect(merged.servers).toEqual(defaultSettings.servers);
    expect(merged.autoDoc).toEqual(defaultSettings.autoDoc);
  });

  it("keeps a stored value that is not an object from replacing a section", () => {
    expect(mergeSettings(defaultSettings, { appearance: "light", sync: null }).appearance).toEqual(defaultSettings.appearance);
  });
});

describe("migrateAutoDoc", () => {
  it.each([
    [
      "flat single-profile form",
      { provider: "openai_compatible", model: "llama3", baseUrl: "http://127.0.0.1:11434/v1", secretId: "", redact: false },
      {
        profiles: [{ id: "default", name: "llama3", provider: "openai_compatible", model: "llama3", baseUrl: "http://127.0.0.1:11434/v1", secretId: "" }],
        activeProfileId: "default",
        redact: false,
      },
    ],
    [
      "flat form with an empty model",
      { model: "", secretId: "k" },
      { profiles: [{ id: "default", name: "Default", provider: "anthropic", model: "", baseUrl: "", secretId: "k" }], activeProfileId: "default" },
    ],
    [
      "no profiles and no flat keys",
      { profiles: [], vaultFolder: "Incidents" },
      { profiles: base.profiles, activeProfileId: "default", vaultFolder: "Incidents" },
    ],
    [
      "an active id naming no profile",
      { profiles: [profile("mp-a"), profile("mp-b")], activeProfileId: "gone" },
      { profiles: [profile("mp-a"), profile("mp-b")], activeProfileId: "mp-a" },
    ],
    [
      "an empty active id",
      { profiles: [profile("mp-b")], activeProfileId: "" },
      { profiles: [profile("mp-b")], activeProfileId: "mp-b" },
    ],
    [
      "profiles together with stale flat keys",
      { profiles: [profile("mp-a")], activeProfileId: "mp-a", model: "old", provider: "x" },
      { profiles: [profile("mp-a")], activeProfileId: "mp-a" },
    ],
  ])("%s", (_name, stored, expected) => {
    const migrated = migrateAutoDoc(base, stored) as unknown as Record<string, unknown>;
    expect(migrated).toEqual({ ...base, ...expected });
    for (const flat of ["model", "provider", "baseUrl", "secretId"]) expect(migrated).not.toHaveProperty(flat);
  });

  it("leaves the base alone without a stored section", () => {
    expect(migrateAutoDoc(base, undefined)).toBe(base);
  });
});

describe("applySettingsPartial", () => {
  it("layers one level and replaces a profile list whole", () => {
    const next = applySettingsPartial(defaultSettings, {
      terminal: { fontSize: 18 },
      autoDoc: { profiles: [profile("mp-x")] },
    });
    expect(next.terminal).toEqual({ ...defaultSettings.terminal, fontSize: 18 });
    expect(next.autoDoc.profiles).toEqual([profile("mp-x")]);
    expect(next.autoDoc.vaultFolder).toBe("Runbooks");
    expect(next.servers).toBe(defaultSettings.servers);
    expect(defaultSettings.terminal.fontSize).toBe(13);
  });
});

describe("profile functions", () => {
  const autoDoc = { ...base, profiles: [profile("a"), profile("b")], activeProfileId: "b" };
  it("picks the active, the named or the first profile", () => {
    expect(activeProfile(autoDoc)?.id).toBe("b");
    expect(activeProfile({ ...autoDoc, activeProfileId: "zz" })?.id).toBe("a");
    expect(profileById(autoDoc, "a")?.id).toBe("a");
    expect(profileById(autoDoc, "missing")?.id).toBe("b");
    expect(profileById(autoDoc, "")?.id).toBe("b");
    expect(activeProfile({ ...autoDoc, profiles: [] })).toBeUndefined();
  });

  it.each([
    [undefined, false],
    [profile("p", { model: "" , secretId: "s" }), false],
    [profile("p", { secretId: "s" }), true],
    [profile("p"), false],
    [profile("p", { provider: "nvidia_nim", secretId: "s" }), true],
    [profile("p", { provider: "openai_compatible", baseUrl: "http://127.0.0.1:1/v1" }), true],
    [profile("p", { provider: "openai_compatible", secretId: "s" }), false],
  ])("isProfileConfigured(%j) is %s", (p, configured) => {
    expect(isProfileConfigured(p)).toBe(configured);
  });

  it("makes provider configs and secret ids", () => {
    expect(toProviderConfig(defaultProfile)).toEqual({ kind: "anthropic", model: "claude-opus-4-8" });
    expect(toProviderConfig(profile("p", { provider: "nvidia_nim", baseUrl: "http://ignored" }))).toEqual({
      kind: "nvidia_nim",
      model: "m",
      baseUrl: "https://integrate.api.nvidia.com/v1",
    });
    expect(toProviderConfig(profile("p", { provider: "openai_compatible", baseUrl: "http://h/v1" })).baseUrl).toBe("http://h/v1");
    expect(profileSecretId("mp-1")).toBe("autodoc-key-mp-1");
  });
});
