// The tab strip's rules: order, pairs shown side by side, the split button's neighbour and
// drops. Pure functions over session ids, so that the workspace only wires them to the store.

export interface SplitPair {
  primaryId: string;
  secondaryId: string;
  aiOwnerId: string;
}

export const pairKey = (pair: Pick<SplitPair, "primaryId" | "secondaryId">) => `${pair.primaryId}:${pair.secondaryId}`;

export const defaultRatio = 0.5;
export const clampRatio = (ratio: number) => Math.min(0.82, Math.max(0.18, ratio));

// The remembered order kept to open sessions, with newcomers appended in store order.
export function reconcileTabOrder(order: string[], sessionIds: string[]): string[] {
  const open = new Set(sessionIds);
  const kept = order.filter((id) => open.has(id));
  const known = new Set(kept);
  return [...kept, ...sessionIds.filter((id) => !known.has(id))];
}

// Pairs whose sessions are not both open (or are one) go; a lost owner falls back to the primary.
export function reconcilePairs(pairs: SplitPair[], sessionIds: string[]): SplitPair[] {
  const open = new Set(sessionIds);
  return pairs
    .filter((pair) => pair.primaryId !== pair.secondaryId && open.has(pair.primaryId) && open.has(pair.secondaryId))
    .map((pair) =>
      pair.aiOwnerId === pair.primaryId || pair.aiOwnerId === pair.secondaryId ? pair : { ...pair, aiOwnerId: pair.primaryId },
    );
}

export function pairOf(pairs: SplitPair[], id: string | null | undefined): SplitPair | undefined {
  if (!id) return undefined;
  return pairs.find((pair) => pair.primaryId === id || pair.secondaryId === id);
}

export type StripItem = { kind: "single"; id: string } | { kind: "pair"; pair: SplitPair };

// One tab per unpaired session and one double tab per pair, at the place of its first session.
export function stripItems(order: string[], pairs: SplitPair[]): StripItem[] {
  const items: StripItem[] = [];
  const placed = new Set<string>();
  for (const id of order) {
    const pair = pairOf(pairs, id);
    if (!pair) {
      items.push({ kind: "single", id });
      continue;
    }
    const key = pairKey(pair);
    if (placed.has(key)) continue;
    placed.add(key);
    items.push({ kind: "pair", pair });
  }
  return items;
}

// Pairing a with b: every pair holding either goes, then the new one.
export function addPair(pairs: SplitPair[], a: string, b: string): SplitPair[] {
  if (a === b) return pairs;
  const kept = pairs.filter((pair) => ![pair.primaryId, pair.secondaryId].some((id) => id === a || id === b));
  return [...kept, { primaryId: a, secondaryId: b, aiOwnerId: a }];
}

// The split button's partner for the active session, in store order.
export function splitNeighbour(sessionIds: string[], activeId: string, pairs: SplitPair[]): string | null {
  const index = sessionIds.indexOf(activeId);
  if (index < 0) return null;
  const free = (id: string) => !pairOf(pairs, id);
  const after = sessionIds.slice(index + 1);
  const before = sessionIds.slice(0, index).reverse();
  return (
    after.find(free) ??
    before.find(free) ??
    sessionIds[index + 1] ??
    sessionIds[index - 1] ??
    sessionIds.find((id) => id !== activeId) ??
    null
  );
}

// The session a double tab's close button closes: the active one when it sits in a complete
// pair (this one or another), else this pair's secondary.
export function doubleTabCloseTarget(pair: SplitPair, pairs: SplitPair[], activeId: string | null): string {
  return activeId && pairOf(pairs, activeId) ? activeId : pair.secondaryId;
}

export function moveBefore(order: string[], dragged: string[], target: string[]): string[] | null {
  if (target.some((id) => dragged.includes(id))) return null;
  const rest = order.filter((id) => !dragged.includes(id));
  const at = rest.findIndex((id) => target.includes(id));
  if (at < 0) return null;
  return [...rest.slice(0, at), ...dragged.filter((id) => order.includes(id)), ...rest.slice(at)];
}

export function moveToEnd(order: string[], dragged: string[]): string[] {
  return [...order.filter((id) => !dragged.includes(id)), ...dragged.filter((id) => order.includes(id))];
}

// A drop with the pairing modifier: one session from each side, the active one where it can.
export function dropPairPicks(
  dragged: string[],
  target: string[],
  activeId: string | null,
  openIds: string[],
): [string, string] | null {
  const open = new Set(openIds);
  const pick = (side: string[], other: string | undefined) => {
    if (activeId && side.includes(activeId) && activeId !== other) return activeId;
    return side.find((id) => open.has(id) && id !== other);
  };
  // Each side's pick depends on the other's; the dragged side goes first with no constraint,
  // then the target avoids it, then the dragged side is checked again against the target.
  let source = pick(dragged, undefined);
  const destination = pick(target, source);
  if (source && destination && source === destination) source = pick(dragged, destination);
  if (!source || !destination || source === destination) return null;
  return [source, destination];
}

export const dragData = (ids: string[]) => ids.join(",");
export const readDragData = (text: string) => text.split(",").filter(Boolean);

export function pairingModifierName(mac: boolean): string {
  return mac ? "Cmd" : "Alt";
}

export function splitButtonTitle(mac: boolean): string {
  return `Split current terminal with a neighbor. ${pairingModifierName(mac)}+click tabs to choose a pair.`;
}
