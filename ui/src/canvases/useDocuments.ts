// The life cycle shared by graphs and diagrams: the list, the active document, its 600 ms
// autosave and the operations. A save that fails before another document opens (or before the
// mode is left) stops the switch, so the open document is never dropped unsaved.
import { useCallback, useEffect, useRef, useState } from "react";

import { useAutosave, type SaveState } from "../hooks/useAutosave";
import { useFailToast } from "../hooks/useFailToast";
import type { DocumentSummary } from "../lib/types";

export const canvasAutosaveMs = 600;

export interface DocumentKind<D extends { name: string }> {
  word: "graph" | "diagram";
  defaultName: string;
  list: (root: string) => Promise<DocumentSummary[]>;
  read: (root: string, id: string) => Promise<unknown>;
  write: (root: string, id: string, content: string) => Promise<unknown>;
  create: (root: string, name: string) => Promise<unknown>;
  remove: (root: string, id: string) => Promise<unknown>;
  normalize: (text: string, fallbackName: string) => D;
  serialize: (document: D) => string;
}

export type CanvasSaveState = SaveState;

const plural = (word: string) => `${word}s`;

export function useDocuments<D extends { name: string }>(root: string, kind: DocumentKind<D>) {
  const fail = useFailToast();
  const [documents, setDocuments] = useState<DocumentSummary[]>([]);
  const [loading, setLoading] = useState(true);
  const rootRef = useRef(root);
  const listRun = useRef(0);
  const { word } = kind;
  const active = useAutosave<D | null>({
    initial: null,
    delayMs: canvasAutosaveMs,
    rootRef,
    write: (rootPath, id, current) => kind.write(rootPath, id, kind.serialize(current)),
    failTitle: `Couldn't save ${word}`,
  });
  const { show, save, change, valueRef } = active;
  const activeRef = active.keyRef;

  const readInto = async (id: string, fallback: string) => {
    const text = await kind.read(rootRef.current, id);
    show(id, kind.normalize(typeof text === "string" ? text : "", fallback));
  };

  const loadList = async () => {
    const list = (await kind.list(rootRef.current)) ?? [];
    setDocuments(list);
    return list;
  };

  useEffect(() => {
    rootRef.current = root;
    if (!root) return;
    const run = ++listRun.current;
    setLoading(true);
    void (async () => {
      try {
        const list = (await kind.list(root)) ?? [];
        if (run !== listRun.current) return;
        setDocuments(list);
        const keep = list.find((entry) => entry.id === activeRef.current);
        if (!keep) {
          const first = list[0];
          if (first) await readInto(first.id, first.name || first.id);
          else show(null, null);
        }
      } catch (error) {
        if (run === listRun.current) fail(`Couldn't load ${plural(word)}`, error);
      } finally {
        if (run === listRun.current) setLoading(false);
      }
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root]);

  const select = async (id: string) => {
    if (id === activeRef.current) return;
    if (!(await save())) return;
    try {
      const entry = documents.find((item) => item.id === id);
      await readInto(id, entry?.name || id);
    } catch (error) {
      fail(`Couldn't open ${word}`, error);
    }
  };

  const create = async () => {
    if (!(await save())) return;
    try {
      const id = String(await kind.create(rootRef.current, kind.defaultName));
      await loadList();
      await readInto(id, kind.defaultName);
    } catch (error) {
      fail(`Couldn't create ${word}`, error);
    }
  };

  const remove = async (id: string) => {
    try {
      await kind.remove(rootRef.current, id);
      const list = await loadList();
      if (id === activeRef.current) {
        active.discard();
        const first = list[0];
        if (first) await readInto(first.id, first.name || first.id);
        else show(null, null);
      }
    } catch (error) {
      fail(`Couldn't delete ${word}`, error);
    }
  };

  const update = useCallback(
    (edit: (current: D) => D) => {
      const current = valueRef.current;
      if (current) change(edit(current));
    },
    [change, valueRef],
  );

  const rename = (id: string, text: string) => {
    const name = text.trim();
    if (!name || id !== activeRef.current) return;
    update((current) => ({ ...current, name }));
    setDocuments((list) => list.map((entry) => (entry.id === id ? { ...entry, name } : entry)));
  };

  return { documents, loading, activeId: active.key, document: active.value, saveState: active.saveState, loadList, select, create, remove, rename, update, save };
}

export type Documents<D extends { name: string }> = ReturnType<typeof useDocuments<D>>;
