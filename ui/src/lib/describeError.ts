// Turns a back-end or network failure into a short message and, where one helps, a hint.
// The first matching row wins, so the order of the table matters.

export interface DescribedError {
  message: string;
  hint?: string;
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && "message" in error) return String((error as { message: unknown }).message);
  return error === undefined || error === null ? "" : String(error);
}

const rules: { any: string[]; message: string; hint: string | ((text: string) => string) }[] = [
  {
    any: ["connection refused", "could not connect"],
    message: "Couldn't reach the host.",
    hint: "Check the address and port, and that the service is running.",
  },
  {
    any: ["timed out", "timeout"],
    message: "The connection timed out.",
    hint: "The host may be offline or behind a firewall. Check network reachability.",
  },
  {
    any: ["authentication", "permission denied", "auth"],
    message: "Authentication failed.",
    hint: "Check the username, key, or password for this connection.",
  },
  {
    any: ["kubeconfig", "no such context"],
    message: "Couldn't load the cluster.",
    hint: "Check the kubeconfig path and that the selected context exists.",
  },
  {
    any: ["vault", "locked", "decrypt"],
    message: "The vault is locked or unavailable.",
    hint: "Unlock the vault and try again.",
  },
  {
    any: ["api key", "provider returned", "model"],
    message: "The AI provider request failed.",
    hint: (text) =>
      text.replace(/^provider returned\s*/i, "").trim() || "Check the model and API key in Settings → AI & Runbooks.",
  },
];

export function describeError(error: unknown): DescribedError {
  const text = errorText(error);
  const lower = text.toLowerCase();
  for (const rule of rules) {
    if (rule.any.some((needle) => lower.includes(needle))) {
      return { message: rule.message, hint: typeof rule.hint === "function" ? rule.hint(text) : rule.hint };
    }
  }
  return { message: text || "An unexpected error occurred." };
}

export { errorText };
