// "just now", "5m ago", "3h ago", "2d ago", then the date; whole units, rounded down.
export function relativeTime(isoText: string, now: number = Date.now()): string {
  const at = new Date(isoText);
  const elapsed = now - at.getTime();
  const minutes = Math.floor(elapsed / 60_000);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d ago`;
  return at.toLocaleDateString();
}
