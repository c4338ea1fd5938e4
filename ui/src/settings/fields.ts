// Number fields of the settings page: what they store for the text typed into them.

// Empty, non-numeric (and, unless zero is a meaning of its own, zero) entries take the
// fallback, so a half-typed value never reaches the settings object.
export function numberOrFallback(text: string, fallback: number, zeroAllowed = false): number {
  const trimmed = text.trim();
  if (trimmed === "") return fallback;
  const value = Number(trimmed);
  if (!Number.isFinite(value)) return fallback;
  if (value === 0 && !zeroAllowed) return fallback;
  return value;
}

export const numberFallbacks = {
  fontSize: 13,
  sshPort: 22,
  timeoutSeconds: 30,
  autoLockMinutes: 0,
} as const;
