// What the send preview says about where a transcript goes and what was removed from it.
import type { ModelProfile } from "../lib/settings";
import type { RedactionPreview } from "../lib/types";

export const anthropicApiHost = "api.anthropic.com";
export const nvidiaNimApiHost = "integrate.api.nvidia.com";

export function providerLabel(profile: ModelProfile | null | undefined): string {
  if (!profile) return "the provider";
  return profile.provider === "openai_compatible" ? "OpenAI-compatible" : profile.provider;
}

export function endpointText(profile: ModelProfile | null | undefined): string {
  if (profile?.provider === "anthropic") return anthropicApiHost;
  if (profile?.provider === "nvidia_nim") return nvidiaNimApiHost;
  const baseUrl = profile?.baseUrl;
  if (!baseUrl) return "the configured endpoint";
  try {
    return new URL(baseUrl).host;
  } catch {
    return baseUrl;
  }
}

const loopbackHosts = new Set(["localhost", "127.0.0.1", "0.0.0.0", "[::1]", "::1"]);

export function isLocalProfile(profile: ModelProfile | null | undefined): boolean {
  if (!profile || profile.provider !== "openai_compatible" || !profile.baseUrl) return false;
  try {
    return loopbackHosts.has(new URL(profile.baseUrl).hostname.toLowerCase());
  } catch {
    return false;
  }
}

export function summaryLine(stepCount: number, profile: ModelProfile | null | undefined): string {
  const model = profile?.model ? ` · ${profile.model}` : "";
  return `${stepCount} ${stepCount === 1 ? "step" : "steps"} → ${providerLabel(profile)}${model}`;
}

const kindLabels: Record<string, string> = {
  aws_access_key: "AWS access key",
  anthropic_key: "Anthropic key",
  openai_key: "OpenAI key",
  google_api_key: "Google API key",
  github_token: "GitHub token",
  slack_token: "Slack token",
  jwt: "JWT",
  private_key: "Private key",
  assignment: "Password / secret value",
};

export function redactionKindLabel(kind: string): string {
  return kindLabels[kind] ?? kind.replace(/_/g, " ");
}

export function redactionChip(count: RedactionPreview["redactions"][number]): string {
  return `${redactionKindLabel(count.kind)}${count.count > 1 ? ` ×${count.count}` : ""}`;
}

export type QualityTone = "success" | "warning" | "destructive";

export function qualityTone(score: number): QualityTone {
  if (score >= 90) return "success";
  if (score >= 70) return "warning";
  return "destructive";
}
