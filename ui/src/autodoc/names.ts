// Names of a runbook made from a terminal session.
const unsafeNameCharacters = /[\\/:*?"<>|]/g;

const pad = (value: number, width = 2) => String(value).padStart(width, "0");

export function runbookStamp(now: Date): string {
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1)}-${pad(now.getDate())} ${pad(now.getHours())}-${pad(now.getMinutes())}`;
}

export function defaultRunbookName(session: { title: string }, now: Date = new Date()): string {
  const title = session.title.replace(unsafeNameCharacters, "-").slice(0, 60);
  return `Runbook ${title} ${runbookStamp(now)}`;
}

export function runbookFileName(name: string, session: { title: string }, now: Date = new Date()): string {
  const cleaned = name.replace(unsafeNameCharacters, "-").trim();
  return cleaned !== "" ? cleaned : defaultRunbookName(session, now);
}

export function stepKey(step: { command: string }, index: number): string {
  return `${index}:${step.command}`;
}

// Keys still present stay as they were; keys never seen before arrive selected, so a step the
// user unticked stays unticked while new ones join.
export function reconcileSelection(selected: ReadonlySet<string>, previousKeys: readonly string[], keys: readonly string[]): Set<string> {
  const seen = new Set(previousKeys);
  const next = new Set<string>();
  for (const key of keys) {
    if (selected.has(key) || !seen.has(key)) next.add(key);
  }
  return next;
}
