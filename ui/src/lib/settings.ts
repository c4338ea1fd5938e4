// The settings object of a workspace: its defaults, the merge applied when a stored object is
// loaded (older stored forms included), and the one-level layering used by every change.

export type ProviderKind = "anthropic" | "nvidia_nim" | "openai_compatible";

export interface ModelProfile {
  id: string;
  name: string;
  provider: ProviderKind;
  model: string;
  baseUrl: string;
  secretId: string;
}

export interface AppSettings {
  appearance: { theme: "dark" | "light" | "system" };
  terminal: {
    fontFamily: string;
    fontSize: number;
    theme: "dark" | "light" | "solarized" | "dracula";
    autoOpenTerminal: boolean;
    highlightOutput: boolean;
    aiAssistantEnabled: boolean;
    aiResponseLength: "brief" | "normal" | "detailed";
  };
  servers: {
    defaultEnvironment: "production" | "staging" | "development" | "other";
    defaultPort: number;
    defaultUsername: string;
    defaultAuthType: "ssh_key" | "password";
    defaultKeyPath: string;
    defaultTags: string;
    groupByEnvironment: boolean;
    showHostStatus: boolean;
  };
  security: { autoLockMinutes: number; confirmClearActivity: boolean };
  ssh: { keepAlive: boolean; timeoutSeconds: number };
  kubernetes: {
    defaultNamespace: string;
    defaultKubeconfigPath: string;
    defaultDistribution: "kubernetes" | "eks" | "aks" | "gke" | "k3s" | "rke2";
    defaultTags: string;
  };
  secrets: { defaultCategory: string; defaultTags: string; revealByDefault: boolean };
  notes: { vaultPath: string };
  sync: { host: "off" | "self_hosted"; relayUrl: string };
  autoDoc: {
    profiles: ModelProfile[];
    activeProfileId: string;
    defaultMode: "buffered" | "live";
    defaultSize: "brief" | "standard" | "detailed";
    vaultFolder: string;
    redact: boolean;
  };
}

export const defaultProfile: ModelProfile = {
  id: "default",
  name: "Claude Opus",
  provider: "anthropic",
  model: "claude-opus-4-8",
  baseUrl: "",
  secretId: "",
};

export const defaultSettings: AppSettings = {
  appearance: { theme: "dark" },
  terminal: {
    fontFamily: "JetBrains Mono",
    fontSize: 13,
    theme: "dark",
    autoOpenTerminal: false,
    highlightOutput: true,
    aiAssistantEnabled: true,
    aiResponseLength: "brief",
  },
  servers: {
    defaultEnvironment: "production",
    defaultPort: 22,
    defaultUsername: "",
    defaultAuthType: "ssh_key",
    defaultKeyPath: "~/.ssh/id_ed25519",
    defaultTags: "",
    groupByEnvironment: true,
    showHostStatus: true,
  },
  security: { autoLockMinutes: 15, confirmClearActivity: true },
  ssh: { keepAlive: true, timeoutSeconds: 30 },
  kubernetes: {
    defaultNamespace: "default",
    defaultKubeconfigPath: "~/.kube/config",
    defaultDistribution: "kubernetes",
    defaultTags: "",
  },
  secrets: { defaultCategory: "password", defaultTags: "", revealByDefault: false },
  notes: { vaultPath: "" },
  sync: { host: "off", relayUrl: "" },
  autoDoc: {
    profiles: [defaultProfile],
    activeProfileId: "default",
    defaultMode: "buffered",
    defaultSize: "standard",
    vaultFolder: "Runbooks",
    redact: true,
  },
};

type Loose = Record<string, unknown>;

export type SettingsPartial = { [S in keyof AppSettings]?: Partial<AppSettings[S]> };

const plainSections = ["appearance", "terminal", "servers", "security", "ssh", "kubernetes", "secrets", "notes", "sync"] as const;
const sections = [...plainSections, "autoDoc"] as const;

function isObject(value: unknown): value is Loose {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const textOr = (value: unknown, fallback: string) => (typeof value === "string" && value !== "" ? value : fallback);

// Older builds kept one provider in flat keys of autoDoc; it becomes the profile "default".
export function migrateAutoDoc(base: AppSettings["autoDoc"], stored: unknown): AppSettings["autoDoc"] {
  if (!isObject(stored)) return base;
  const merged: Loose = { ...base, ...stored };
  const storedProfiles = stored.profiles;
  if (!Array.isArray(storedProfiles) || storedProfiles.length === 0) {
    if ("model" in stored || "secretId" in stored || "provider" in stored) {
      merged.profiles = [
        {
          id: "default",
          name: textOr(stored.model, "Default"),
          provider: textOr(stored.provider, "anthropic"),
          model: textOr(stored.model, ""),
          baseUrl: textOr(stored.baseUrl, ""),
          secretId: textOr(stored.secretId, ""),
        },
      ];
      merged.activeProfileId = "default";
    } else {
      merged.profiles = base.profiles;
      merged.activeProfileId = base.activeProfileId;
    }
  }
  for (const flat of ["model", "provider", "baseUrl", "secretId"]) delete merged[flat];
  const profiles = merged.profiles as ModelProfile[];
  const active = merged.activeProfileId;
  if (typeof active !== "string" || active === "" || !profiles.some((profile) => profile.id === active)) {
    merged.activeProfileId = profiles[0]?.id ?? "";
  }
  return merged as unknown as AppSettings["autoDoc"];
}

// One level per section: stored keys over the base's, unknown keys kept, missing sections
// taken from the base.
export function mergeSettings(base: AppSettings, stored: unknown): AppSettings {
  const from = isObject(stored) ? stored : {};
  const out = { ...base } as Loose;
  for (const section of plainSections) {
    const value = from[section];
    out[section] = isObject(value) ? { ...base[section], ...value } : base[section];
  }
  out.autoDoc = migrateAutoDoc(base.autoDoc, from.autoDoc);
  return out as unknown as AppSettings;
}

// The layering of a change: each section of the partial laid over the current one.
export function applySettingsPartial(current: AppSettings, partial: SettingsPartial): AppSettings {
  const out = { ...current } as Loose;
  for (const section of sections) {
    const value = (partial as Loose)[section];
    if (isObject(value)) out[section] = { ...current[section], ...value };
  }
  return out as unknown as AppSettings;
}
