// The life cycle shared by graphs and diagrams: the list, the active document, its 600 ms
// autosave and the operations. A save that fails before another document opens (or before the
// mode is left) stops the switch, so the open document is never dropped unsaved.
import { useCallback, useEffect, useRef, useState } from "react";

import { errorText } from "../lib/describeError";
import { useAppStore } from "../stores/appStore";

export const canvasAutosaveMs = 600;

export interface DocumentSummary {
  id: string;
  name: string;
}

export interface DocumentKind<D extends { name: string }> {
  word: "graph" | "diagram";
  defaultName: string;
  list: (root: string) => Promise<unknown[]>;
  read: (root: string, id: string) => Promise<unknown>;
  write: (root: string, id: string, content: string) => Promise<unknown>;
  create: (root: string, name: string) => Promise<unknown>;
  remove: (root: string, id: string) => Promise<unknown>;
  normalize: (text: string, fallbackName: string) => D;
  serialize: (document: D) => string;
}

export type CanvasSaveState = "idle" | "saving" | "saved";

const plural = (word: string) => `${word}s`;

export function useDocuments<D extends { name: string }>(root: string, kind: DocumentKind<D>) {
  const toast = useAppStore((state) => state.toast);
  const [documents, setDocuments] = useState<DocumentSummary[]>([]);
  const [loading, setLoading] = useState(true);
  const [activeId, setActiveId] = useState<string | null>(null);
  const [document, setDocument] = useState<D | null>(null);
  const [saveState, setSaveState] = useState<CanvasSaveState>("idle");
  const rootRef = useRef(root);
  const activeRef = useRef<string | null>(null);
  const documentRef = useRef<D | null>(null);
  const dirty = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const listRun = useRef(0);
  const { word } = kind;

  const fail = useCallback(
    (title: string, error: unknown) => toast({ title, description: errorText(error), variant: "error" }),
    [toast],
  );

  const cancelTimer = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };

  const show = (id: string | null, next: D | null) => {
    activeRef.current = id;
    documentRef.current = next;
    dirty.current = false;
    setActiveId(id);
    setDocument(next);
    setSaveState("idle");
  };

  const save = useCallback(async (): Promise<boolean> => {
    cancelTimer();
    const id = activeRef.current;
    const current = documentRef.current;
    if (!dirty.current || !id || !current || !rootRef.current) return true;
    dirty.current = false;
    setSaveState("saving");
    try {
      await kind.write(rootRef.current, id, kind.serialize(current));
      if (!dirty.current) setSaveState("saved");
      return true;
    } catch (error) {
      dirty.current = true;
      setSaveState("idle");
      fail(`Couldn't save ${word}`, error);
      return false;
    }
    // kind is a module constant.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fail, word]);

  const readInto = async (id: string, fallback: string) => {
    const text = await kind.read(rootRef.current, id);
    show(id, kind.normalize(typeof text === "string" ? text : "", fallback));
  };

  const loadList = async () => {
    const list = ((await kind.list(rootRef.current)) ?? []) as DocumentSummary[];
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
        const list = ((await kind.list(root)) ?? []) as DocumentSummary[];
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
        cancelTimer();
        dirty.current = false;
        const first = list[0];
        if (first) await readInto(first.id, first.name || first.id);
        else show(null, null);
      }
    } catch (error) {
      fail(`Couldn't delete ${word}`, error);
    }
  };

  const update = useCallback(
    (change: (current: D) => D) => {
      const current = documentRef.current;
      if (!current) return;
      const next = change(current);
      documentRef.current = next;
      dirty.current = true;
      setDocument(next);
      setSaveState("idle");
      cancelTimer();
      timer.current = setTimeout(() => void save(), canvasAutosaveMs);
    },
    [save],
  );

  const rename = (id: string, text: string) => {
    const name = text.trim();
    if (!name || id !== activeRef.current) return;
    update((current) => ({ ...current, name }));
    setDocuments((list) => list.map((entry) => (entry.id === id ? { ...entry, name } : entry)));
  };

  return { documents, loading, activeId, document, saveState, loadList, select, create, remove, rename, update, save };
}
