// The runbook page's state: the notes root, the query and its hits (searched 140 ms after the
// last change), the opened runbook and the operations on it.
import { useCallback, useEffect, useRef, useState } from "react";

import { useFailToast } from "../hooks/useFailToast";
import { apiBridge } from "../lib/api";
import { isDesktopShell } from "../lib/bridge";
import { useAppStore } from "../stores/appStore";
import type { RunbookDocument, RunbookHit } from "./types";

export const searchDelayMs = 140;

export function useRunbookSearch() {
  const notesFolderPath = useAppStore((state) => state.settings.notes.vaultPath);
  const folder = useAppStore((state) => state.settings.autoDoc.vaultFolder) || "Runbooks";
  const toast = useAppStore((state) => state.toast);
  const [root, setRoot] = useState("");
  const [query, setQuery] = useState("");
  const [hits, setHits] = useState<RunbookHit[]>([]);
  const [searching, setSearching] = useState(true);
  const [selected, setSelected] = useState<RunbookDocument | null>(null);
  const latest = useRef({ root, folder, query });
  latest.current = { root, folder, query };
  const searchRun = useRef(0);

  const fail = useFailToast();

  useEffect(() => {
    if (!isDesktopShell) {
      setSearching(false);
      return;
    }
    let current = true;
    apiBridge.notesRoot(notesFolderPath || null).then(
      (path) => current && setRoot(path),
      (error) => current && fail("Runbook search failed", error),
    );
    return () => {
      current = false;
    };
  }, [notesFolderPath, fail]);

  const refresh = useCallback(async () => {
    const { root: rootPath, folder: folderName, query: text } = latest.current;
    if (!rootPath) return;
    const run = ++searchRun.current;
    setSearching(true);
    try {
      const found = (await apiBridge.runbooksSearch(rootPath, folderName, text)) as unknown as RunbookHit[];
      if (run === searchRun.current) setHits(found ?? []);
    } catch (error) {
      if (run === searchRun.current) {
        setHits([]);
        fail("Runbook search failed", error);
      }
    } finally {
      if (run === searchRun.current) setSearching(false);
    }
  }, [fail]);

  useEffect(() => {
    if (!root) return;
    const timer = setTimeout(() => void refresh(), searchDelayMs);
    return () => clearTimeout(timer);
  }, [query, folder, root, refresh]);

  const open = async (id: string) => {
    try {
      setSelected((await apiBridge.runbooksRead(latest.current.root, id)) as RunbookDocument);
    } catch (error) {
      fail("Couldn't open runbook", error);
    }
  };

  const create = async (titleText?: string) => {
    const title = (titleText ?? latest.current.query).trim() || "Untitled runbook";
    try {
      const id = await apiBridge.runbooksCreate(latest.current.root, latest.current.folder, title);
      await refresh();
      await open(id);
      toast({ title: "Runbook created", variant: "success" });
    } catch (error) {
      fail("Couldn't create runbook", error);
    }
  };

  const save = async (content: string) => {
    if (!selected) return;
    try {
      await apiBridge.runbooksSave(latest.current.root, selected.id, content);
      setSelected((await apiBridge.runbooksRead(latest.current.root, selected.id)) as RunbookDocument);
      await refresh();
      toast({ title: "Saved", variant: "success" });
    } catch (error) {
      fail("Couldn't save runbook", error);
    }
  };

  const remove = async (id: string) => {
    try {
      await apiBridge.runbooksDelete(latest.current.root, id);
      setSelected((current) => (current?.id === id ? null : current));
      await refresh();
      toast({ title: "Runbook deleted", variant: "success" });
    } catch (error) {
      fail("Couldn't delete runbook", error);
    }
  };

  const shareToWorkspace = async (id: string, targetId: string): Promise<boolean> => {
    try {
      const answer = await apiBridge.runbooksShareToWorkspace(latest.current.root, id, targetId, latest.current.folder);
      toast({
        title: "Runbook shared",
        description: typeof answer === "string" && answer ? answer : "Copied to the selected workspace.",
        variant: "success",
      });
      return true;
    } catch (error) {
      fail("Couldn't share runbook", error);
      return false;
    }
  };

  return {
    root,
    folder,
    query,
    setQuery,
    hits,
    searching,
    selected,
    open,
    close: () => setSelected(null),
    create,
    save,
    remove,
    shareToWorkspace,
    refresh,
  };
}

export type RunbookSearch = ReturnType<typeof useRunbookSearch>;
