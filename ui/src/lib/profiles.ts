import type { AppSettings, ModelProfile } from "./settings";
import type { ProviderConfig } from "./types";

type AutoDoc = AppSettings["autoDoc"];

// The provider's own address; profiles of this kind carry no base address of their own.
export const nvidiaNimBaseUrl = "https://integrate.api.nvidia.com/v1";

export function activeProfile(autoDoc: AutoDoc): ModelProfile | undefined {
  return autoDoc.profiles.find((profile) => profile.id === autoDoc.activeProfileId) ?? autoDoc.profiles[0];
}

export function profileById(autoDoc: AutoDoc, id?: string | null): ModelProfile | undefined {
  if (id) {
    const found = autoDoc.profiles.find((profile) => profile.id === id);
    if (found) return found;
  }
  return activeProfile(autoDoc);
}

// A profile picked on the fly wins while it exists; otherwise the choice follows the starred
// default, which may arrive or change after the view has mounted.
export function chosenProfileId(autoDoc: AutoDoc, picked: string | null): string {
  if (picked && autoDoc.profiles.some((profile) => profile.id === picked)) return picked;
  return activeProfile(autoDoc)?.id ?? "";
}

export function isProfileConfigured(profile: ModelProfile | null | undefined): boolean {
  if (!profile || !profile.model) return false;
  if (profile.provider === "openai_compatible") return profile.baseUrl !== "" && profile.baseUrl != null;
  return profile.secretId !== "" && profile.secretId != null;
}

export function toProviderConfig(profile: ModelProfile): ProviderConfig {
  const baseUrl = profile.provider === "nvidia_nim" ? nvidiaNimBaseUrl : profile.baseUrl;
  const config: ProviderConfig = { kind: profile.provider, model: profile.model };
  if (baseUrl) config.baseUrl = baseUrl;
  return config;
}

export function profileSecretId(id: string): string {
  return `autodoc-key-${id}`;
}
