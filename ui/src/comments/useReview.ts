// The review state of one host view: threads of the shown document, the pending comment and
// its drafts, the "Leave comment" menu, the active thread and the orphans of the last render.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEvent, type RefObject } from "react";

import { useFailToast } from "../hooks/useFailToast";
import { apiBridge } from "../lib/api";
import type { RunbookCommentThread } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { anchorCommentThreads, captureSelectionAnchor, markActiveThread, markClass, type SelectionAnchor } from "./anchoring";

export interface ReviewOptions {
  root: string;
  documentId: string | null;
  title: string;
  skipText: string;
  previewRef: RefObject<HTMLElement | null>;
  // Threads load whenever this changes while the document is shown rendered.
  loadKey: string | null;
  // Bumped by the host each time it puts new HTML into the preview.
  previewVersion: number;
  idPrefix: string;
}

export interface PendingComment {
  text: string;
  prefix: string | null;
  suffix: string | null;
}

export function useReview({ root, documentId, title, skipText, previewRef, loadKey, previewVersion, idPrefix }: ReviewOptions) {
  const toast = useAppStore((state) => state.toast);
  const author = useAppStore((state) => state.workspaceInfo?.currentUserDisplayName) || "Local admin";
  const [threads, setThreads] = useState<RunbookCommentThread[]>([]);
  const [loading, setLoading] = useState(false);
  const [pending, setPending] = useState<PendingComment | null>(null);
  const [draft, setDraft] = useState("");
  const [replies, setReplies] = useState<Record<string, string>>({});
  const [menu, setMenu] = useState<{ x: number; y: number; anchor: SelectionAnchor } | null>(null);
  const [activeId, setActiveId] = useState<string | null>(null);
  const [orphaned, setOrphaned] = useState<Set<string>>(new Set());
  const shown = useRef<string | null>(null);

  const fail = useFailToast();

  useEffect(() => {
    shown.current = loadKey;
    if (!loadKey || !documentId || !root) return;
    setLoading(true);
    apiBridge.runbooksComments(root, documentId).then(
      (list) => {
        if (shown.current !== loadKey) return;
        setThreads(list ?? []);
        setLoading(false);
      },
      (error) => {
        if (shown.current !== loadKey) return;
        setLoading(false);
        fail("Couldn't load review comments", error);
      },
    );
  }, [loadKey, documentId, root, fail]);

  useLayoutEffect(() => {
    const preview = previewRef.current;
    if (!preview || !loadKey) return;
    setOrphaned(anchorCommentThreads(preview, threads, skipText));
    markActiveThread(preview, activeId);
    // activeId is applied by the effect below; anchoring only follows the render and the list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [previewVersion, threads, skipText, loadKey, previewRef]);

  useEffect(() => {
    if (previewRef.current) markActiveThread(previewRef.current, activeId);
  }, [activeId, previewRef]);

  const startComment = useCallback(
    (anchor?: SelectionAnchor | null) => {
      const chosen = anchor ?? captureSelectionAnchor(previewRef.current);
      setPending({ text: chosen?.text || title, prefix: chosen ? chosen.prefix : null, suffix: chosen ? chosen.suffix : null });
      setDraft("");
      setMenu(null);
    },
    [previewRef, title],
  );

  const run = async (title: string, call: () => Promise<RunbookCommentThread[]>): Promise<boolean> => {
    try {
      const list = await call();
      setThreads(list ?? []);
      return true;
    } catch (error) {
      fail(title, error);
      return false;
    }
  };

  const add = async () => {
    if (!pending || !documentId || !draft.trim()) return;
    const ok = await run("Couldn't add comment", () =>
      apiBridge.runbooksCommentAdd(root, documentId, pending.text, null, draft, author, pending.prefix, pending.suffix),
    );
    if (!ok) return;
    setPending(null);
    setDraft("");
    toast({ title: "Comment added", variant: "success" });
  };

  const reply = async (threadId: string) => {
    const body = (replies[threadId] ?? "").trim();
    if (!body || !documentId) return;
    if (await run("Couldn't reply", () => apiBridge.runbooksCommentReply(root, documentId, threadId, body, author)))
      setReplies((current) => ({ ...current, [threadId]: "" }));
  };

  const toggleResolved = (thread: RunbookCommentThread) =>
    documentId && run("Couldn't update comment", () => apiBridge.runbooksCommentResolve(root, documentId, thread.id, !thread.resolved));

  const remove = (threadId: string) =>
    documentId && run("Couldn't delete comment", () => apiBridge.runbooksCommentDelete(root, documentId, threadId));

  const jumpToMark = (threadId: string) => {
    setActiveId(threadId);
    const mark = previewRef.current?.querySelector(`mark.${markClass}[data-thread-id="${CSS.escape(threadId)}"]`);
    mark?.scrollIntoView({ block: "center", behavior: "smooth" });
  };

  // Clicks on a mark choose its thread; the page's own text menu gives way to "Leave comment"
  // while the preview holds a selection.
  const onPreviewClick = (event: MouseEvent) => {
    const mark = (event.target as Element).closest?.(`mark.${markClass}`) as HTMLElement | null;
    if (!mark?.dataset.threadId) return;
    const id = mark.dataset.threadId;
    setActiveId(id);
    document.getElementById(idPrefix + id)?.scrollIntoView({ block: "nearest", behavior: "smooth" });
  };

  const onPreviewContextMenu = (event: MouseEvent) => {
    const anchor = captureSelectionAnchor(previewRef.current);
    if (!anchor) return;
    event.preventDefault();
    event.stopPropagation();
    setMenu({ x: event.clientX, y: event.clientY, anchor });
  };

  return {
    threads,
    loading,
    pending,
    draft,
    setDraft,
    replies,
    setReply: (threadId: string, text: string) => setReplies((current) => ({ ...current, [threadId]: text })),
    menu,
    closeMenu: () => setMenu(null),
    activeId,
    setActiveId,
    orphaned,
    openCount: threads.filter((thread) => !thread.resolved).length,
    startComment,
    cancelComment: () => setPending(null),
    add,
    reply,
    toggleResolved,
    remove,
    jumpToMark,
    onPreviewClick,
    onPreviewContextMenu,
  };
}

export type ReviewState = ReturnType<typeof useReview>;
