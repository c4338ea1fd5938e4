// Which provider a base address belongs to, with the same hosts the back end uses, and the
// labels and built-in model suggestions of each provider.
import type { ProviderKind } from "../lib/settings";
import { nvidiaNimBaseUrl } from "../lib/profiles";

export const anthropicApiHost = "api.anthropic.com";
export const anthropicDomain = "anthropic.com";
export const nvidiaNimHost = "integrate.api.nvidia.com";
export const anthropicBaseUrl = "https://api.anthropic.com";
export const nvidiaCatalogUrl = "https://build.nvidia.com/models";

export function detectProvider(baseUrl: string): ProviderKind | null {
  let url: URL;
  try {
    url = new URL(baseUrl.trim());
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  const host = url.hostname.toLowerCase();
  if (host === anthropicApiHost || host.endsWith(`.${anthropicDomain}`)) return "anthropic";
  if (host === nvidiaNimHost) return "nvidia_nim";
  return "openai_compatible";
}

export const providerLabels: Record<ProviderKind, string> = {
  anthropic: "Claude",
  nvidia_nim: "NVIDIA NIM",
  openai_compatible: "OpenAI-compatible",
};

export const providerOptions: { value: ProviderKind; label: string }[] = [
  { value: "anthropic", label: "Claude (Anthropic)" },
  { value: "nvidia_nim", label: "NVIDIA NIM" },
  { value: "openai_compatible", label: "OpenAI-compatible" },
];

export const providerLabel = (provider: string) => providerLabels[provider as ProviderKind] ?? "OpenAI-compatible";

// The base address a profile gets when its provider is picked by hand.
export function baseUrlForProvider(next: ProviderKind, current: { provider: ProviderKind; baseUrl: string }): string {
  if (next === "nvidia_nim") return nvidiaNimBaseUrl;
  if (next === "anthropic") return anthropicBaseUrl;
  return current.provider === "openai_compatible" ? current.baseUrl : "";
}

export interface Suggestion {
  value: string;
  label?: string;
  hint?: string;
}

export const modelSuggestions: Record<ProviderKind, Suggestion[]> = {
  anthropic: [
    { value: "claude-opus-4-8", hint: "Claude · most capable" },
    { value: "claude-sonnet-4-6", hint: "Claude · balanced" },
    { value: "claude-haiku-4-5", hint: "Claude · fastest" },
    { value: "claude-opus-4-7", hint: "Claude · previous gen" },
  ],
  nvidia_nim: [
    { value: "nvidia/nemotron-3-ultra-550b-a55b", label: "Nemotron 3 Ultra", hint: "reasoning" },
    { value: "nvidia/nemotron-3-super-120b-a12b", label: "Nemotron 3 Super", hint: "coding & agents" },
    { value: "deepseek-ai/deepseek-v4-flash", label: "DeepSeek V4 Flash", hint: "fast coding" },
    { value: "deepseek-ai/deepseek-v4-pro", label: "DeepSeek V4 Pro", hint: "reasoning" },
    { value: "z-ai/glm-5.1", label: "GLM 5.1", hint: "agentic coding" },
    { value: "moonshotai/kimi-k2.6", label: "Kimi K2.6", hint: "long-horizon coding" },
    { value: "minimaxai/minimax-m3", label: "MiniMax M3", hint: "reasoning & coding" },
    { value: "minimaxai/minimax-m2.7", label: "MiniMax M2.7", hint: "coding" },
    { value: "mistralai/mistral-medium-3.5-128b", label: "Mistral Medium 3.5", hint: "balanced" },
    { value: "mistralai/mistral-small-4-119b-2603", label: "Mistral Small 4", hint: "coding" },
    { value: "qwen/qwen3.5-122b-a10b", label: "Qwen 3.5 122B", hint: "coding & reasoning" },
    { value: "google/gemma-4-31b-it", label: "Gemma 4 31B", hint: "instruction tuned" },
    { value: "stepfun-ai/step-3.7-flash", label: "Step 3.7 Flash", hint: "fast reasoning" },
  ],
  openai_compatible: [
    { value: "gpt-5.4", label: "GPT-5.4", hint: "OpenAI · flagship" },
    { value: "gpt-5.4-mini", label: "GPT-5.4 mini", hint: "OpenAI · fast" },
    { value: "gpt-5.4-nano", label: "GPT-5.4 nano", hint: "OpenAI · cheapest" },
    { value: "gpt-5.2", label: "GPT-5.2", hint: "OpenAI · previous gen" },
    { value: "gpt-5-mini", label: "GPT-5 mini", hint: "OpenAI · small" },
    { value: "gpt-4.1", label: "GPT-4.1", hint: "OpenAI · long context" },
    { value: "gpt-4.1-mini", label: "GPT-4.1 mini", hint: "OpenAI · small" },
    { value: "gpt-4o", label: "GPT-4o", hint: "OpenAI · multimodal" },
    { value: "o3", label: "o3", hint: "OpenAI · reasoning" },
    { value: "o4-mini", label: "o4-mini", hint: "OpenAI · fast reasoning" },
    { value: "gpt-oss-120b", label: "gpt-oss 120B", hint: "OpenAI · open weights" },
    { value: "gpt-oss-20b", label: "gpt-oss 20B", hint: "OpenAI · local" },
    { value: "deepseek-v4-pro", label: "DeepSeek V4 Pro", hint: "DeepSeek · reasoning" },
    { value: "deepseek-v4-flash", label: "DeepSeek V4 Flash", hint: "DeepSeek · fast" },
    { value: "deepseek-chat", label: "DeepSeek Chat", hint: "DeepSeek · legacy alias" },
    { value: "deepseek-reasoner", label: "DeepSeek Reasoner", hint: "DeepSeek · legacy alias" },
    { value: "glm-5.2", label: "GLM 5.2", hint: "Zhipu · flagship" },
    { value: "glm-5.1", label: "GLM 5.1", hint: "Zhipu · agentic coding" },
    { value: "glm-5", label: "GLM 5", hint: "Zhipu · general" },
    { value: "glm-5-turbo", label: "GLM 5 Turbo", hint: "Zhipu · fast" },
    { value: "glm-4.7", label: "GLM 4.7", hint: "Zhipu · previous gen" },
    { value: "glm-4.6", label: "GLM 4.6", hint: "Zhipu · previous gen" },
    { value: "grok-4.3", label: "Grok 4.3", hint: "xAI · flagship" },
    { value: "grok-build-0.1", label: "Grok Build 0.1", hint: "xAI · coding" },
    { value: "grok-4", label: "Grok 4", hint: "xAI · previous gen" },
    { value: "gemini-3.5-flash", label: "Gemini 3.5 Flash", hint: "Google · fast" },
    { value: "gemini-3.1-pro", label: "Gemini 3.1 Pro", hint: "Google · reasoning" },
    { value: "gemini-3-flash", label: "Gemini 3 Flash", hint: "Google · fast" },
    { value: "gemini-2.5-pro", label: "Gemini 2.5 Pro", hint: "Google · previous gen" },
    { value: "gemini-2.5-flash", label: "Gemini 2.5 Flash", hint: "Google · previous gen" },
    { value: "gemini-2.5-flash-lite", label: "Gemini 2.5 Flash-Lite", hint: "Google · cheapest" },
    { value: "mistral-medium-latest", label: "Mistral Medium", hint: "Mistral · balanced" },
    { value: "mistral-small-latest", label: "Mistral Small", hint: "Mistral · fast" },
    { value: "mistral-large-latest", label: "Mistral Large", hint: "Mistral · most capable" },
    { value: "codestral-latest", label: "Codestral", hint: "Mistral · coding" },
    { value: "qwen3.5-plus", label: "Qwen 3.5 Plus", hint: "Alibaba · flagship" },
    { value: "qwen3-max", label: "Qwen 3 Max", hint: "Alibaba · most capable" },
    { value: "qwen3-coder-plus", label: "Qwen 3 Coder Plus", hint: "Alibaba · coding" },
    { value: "qwen3", label: "Qwen 3", hint: "Alibaba · local" },
    { value: "qwen2.5-coder", label: "Qwen 2.5 Coder", hint: "Alibaba · local coding" },
    { value: "kimi-k2.6", label: "Kimi K2.6", hint: "Moonshot · long-horizon coding" },
    { value: "kimi-k2.5", label: "Kimi K2.5", hint: "Moonshot · previous gen" },
    { value: "MiniMax-M2.7", label: "MiniMax M2.7", hint: "MiniMax · coding" },
    { value: "MiniMax-M2.7-highspeed", label: "MiniMax M2.7 Highspeed", hint: "MiniMax · fast" },
    { value: "llama3.3", label: "Llama 3.3", hint: "Meta · local" },
    { value: "llama3.2", label: "Llama 3.2", hint: "Meta · local, small" },
    { value: "gemma3", label: "Gemma 3", hint: "Google · local" },
    { value: "phi4", label: "Phi-4", hint: "Microsoft · local" },
  ],
};
