// Tabs in the user's order and terminals shown side by side: the pairs, the share of each
// pair's area, choosing a pair with Alt+click on tabs, and the split button.
import { useEffect, useMemo, useRef, useState, type CSSProperties } from "react";

import {
  addPair,
  clampRatio,
  defaultRatio,
  pairKey,
  pairOf,
  reconcilePairs,
  reconcileTabOrder,
  splitNeighbour,
  type SplitPair,
} from "./workspaceRules";

export const resizerWidth = 6;

export interface SplitPanesInput {
  sessionIds: string[];
  activeId: string | null;
  setActiveSession: (id: string) => void;
}

export function useSplitPanes({ sessionIds, activeId, setActiveSession }: SplitPanesInput) {
  const [order, setOrder] = useState<string[]>(sessionIds);
  const [pairs, setPairs] = useState<SplitPair[]>([]);
  const [ratios, setRatios] = useState<Record<string, number>>({});
  const [pairingId, setPairingId] = useState<string | null>(null);
  const gridRef = useRef<HTMLDivElement>(null);

  const tabOrder = useMemo(() => reconcileTabOrder(order, sessionIds), [order, sessionIds]);
  const livePairs = useMemo(() => reconcilePairs(pairs, sessionIds), [pairs, sessionIds]);
  useEffect(() => {
    setOrder((previous) => reconcileTabOrder(previous, sessionIds));
    setPairs((previous) => reconcilePairs(previous, sessionIds));
  }, [sessionIds]);

  const pair = (a: string, b: string) => {
    if (a === b) {
      setPairingId(null);
      return;
    }
    const next = addPair(livePairs, a, b);
    setPairs(next);
    const key = pairKey({ primaryId: a, secondaryId: b });
    setRatios((previous) => (key in previous ? previous : { ...previous, [key]: defaultRatio }));
    setPairingId(null);
    setActiveSession(b);
  };

  const clickTab = (id: string, withModifier: boolean) => {
    if (!withModifier) {
      setPairingId(null);
      setActiveSession(id);
      return;
    }
    if (pairingId === id) setPairingId(null);
    else if (pairingId && sessionIds.includes(pairingId)) pair(pairingId, id);
    else {
      setPairingId(id);
      setActiveSession(id);
    }
  };

  const activePair = pairOf(livePairs, activeId);
  const split = () => {
    if (!activeId) return;
    if (activePair) {
      setPairs(livePairs.filter((entry) => entry !== activePair));
      return;
    }
    const neighbour = splitNeighbour(sessionIds, activeId, livePairs);
    if (neighbour) pair(activeId, neighbour);
  };

  // Layout of the panes: a complete pair around the active session shares the area.
  const ratio = activePair ? clampRatio(ratios[pairKey(activePair)] ?? defaultRatio) : defaultRatio;
  const paneStyle = (id: string): CSSProperties | null => {
    if (activePair && id === activePair.primaryId) return { left: 0, width: `calc(${ratio} * (100% - ${resizerWidth}px))` };
    if (activePair && id === activePair.secondaryId)
      return { left: `calc(${ratio} * (100% - ${resizerWidth}px) + ${resizerWidth}px)`, right: 0 };
    if (!activePair && id === activeId) return { left: 0, right: 0 };
    return null;
  };

  const resizeFromPointer = (clientX: number) => {
    const grid = gridRef.current;
    if (!grid || !activePair) return;
    const box = grid.getBoundingClientRect();
    if (box.width <= 0) return;
    setRatios((previous) => ({ ...previous, [pairKey(activePair)]: clampRatio((clientX - box.left) / box.width) }));
  };

  const resetRatio = () => {
    if (activePair) setRatios((previous) => ({ ...previous, [pairKey(activePair)]: defaultRatio }));
  };

  const setPairOwner = (id: string) => setPairs(livePairs.map((entry) => (entry === activePair ? { ...entry, aiOwnerId: id } : entry)));

  return { tabOrder, setOrder, livePairs, pairingId, pair, clickTab, activePair, split, ratio, paneStyle, gridRef, resizeFromPointer, resetRatio, setPairOwner };
}
