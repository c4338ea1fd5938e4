// Guarded local storage: a failing read counts as a missing key, a failing write is ignored,
// so a full or refused storage never breaks a view.

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // ignored: the value is only a convenience
  }
}

export function removeStored(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // ignored
  }
}

export const storageKeys = {
  updateDismissed: "tessak.update.dismissed",
  changelogLastSeen: "tessak.changelog.lastSeen",
  tokenUsage: "tessak.tokenUsage.v1",
  tour: (workspaceId: string | null | undefined) => `tessak.product-tour.v1.${workspaceId || "default"}`,
  onboarding: (workspaceId: string | null | undefined) => `tessak.onboarding.${workspaceId || "default"}`,
} as const;
