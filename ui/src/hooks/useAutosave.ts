// The open item of a file-backed view (a note's text, a graph or diagram) and its autosave a
// moment after the last change. A save reads the item when it runs; one that fails leaves the
// item unsaved and answers false, so a caller about to replace the item can stop instead.
import { useCallback, useRef, useState, type MutableRefObject } from "react";

import { useFailToast } from "./useFailToast";

export type SaveState = "idle" | "saving" | "saved";

export interface AutosaveOptions<V> {
  initial: V;
  delayMs: number;
  // Nothing is written while the root is empty.
  rootRef: MutableRefObject<string>;
  write: (root: string, key: string, value: NonNullable<V>) => Promise<unknown>;
  failTitle: string;
}

export function useAutosave<V>({ initial, delayMs, rootRef, write, failTitle }: AutosaveOptions<V>) {
  const fail = useFailToast();
  const [key, setKey] = useState<string | null>(null);
  const [value, setValue] = useState<V>(initial);
  const [saveState, setSaveState] = useState<SaveState>("idle");
  const keyRef = useRef<string | null>(null);
  const valueRef = useRef<V>(initial);
  const dirty = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const writeRef = useRef(write);
  writeRef.current = write;

  const cancelTimer = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };

  // Another item (or none) is open, as saved.
  const show = (nextKey: string | null, next: V) => {
    keyRef.current = nextKey;
    valueRef.current = next;
    dirty.current = false;
    setKey(nextKey);
    setValue(next);
    setSaveState("idle");
  };

  // The open item now lives under another key (renamed or moved); its value is untouched.
  const rekey = (nextKey: string) => {
    keyRef.current = nextKey;
    setKey(nextKey);
  };

  // The open item's file is gone: a pending save would bring it back.
  const discard = () => {
    cancelTimer();
    dirty.current = false;
  };

  // True when nothing is left unsaved.
  const save = useCallback(async (): Promise<boolean> => {
    cancelTimer();
    const current = keyRef.current;
    const content = valueRef.current;
    const root = rootRef.current;
    if (!dirty.current || !current || content === null || !root) return true;
    dirty.current = false;
    setSaveState("saving");
    try {
      await writeRef.current(root, current, content as NonNullable<V>);
      if (!dirty.current) setSaveState("saved");
      return true;
    } catch (error) {
      dirty.current = true;
      setSaveState("idle");
      fail(failTitle, error);
      return false;
    }
  }, [fail, failTitle, rootRef]);

  const change = useCallback(
    (next: V) => {
      valueRef.current = next;
      dirty.current = true;
      setValue(next);
      setSaveState("idle");
      cancelTimer();
      timer.current = setTimeout(() => void save(), delayMs);
    },
    [save, delayMs],
  );

  return { key, value, saveState, keyRef, valueRef, show, rekey, discard, save, change };
}
