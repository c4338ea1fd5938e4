import { MessageSquarePlus, Pencil, Share2, Trash2, X } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { LeaveCommentMenu, ReviewPanel } from "../comments/ReviewPanel";
import { runbookReviewTexts } from "../comments/types";
import { useReview } from "../comments/useReview";
import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { apiBridge } from "../lib/api";
import { renderMarkdown } from "../lib/markdown";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { ShareDialog } from "./ShareDialog";
import { runbookDate, type RelatedRunbook, type RunbookDocument, type RunbookEntity } from "./types";
import type { RunbookSearch } from "./useRunbookSearch";

const entityColours: Record<string, string> = {
  error: "border-red-500/30 bg-red-500/10 text-red-600 dark:text-red-400",
  service: "border-primary/30 bg-primary/10 text-primary",
  kube: "border-sky-500/30 bg-sky-500/10 text-sky-600 dark:text-sky-400",
  host: "border-emerald-500/30 bg-emerald-500/10 text-emerald-600 dark:text-emerald-400",
};

export function EntityChip({ entity }: { entity: RunbookEntity }) {
  return (
    <span
      data-testid="entity-chip"
      title={`Extracted ${entity.kind}`}
      className={cn(
        "inline-flex items-center rounded-md border px-1.5 py-0.5 text-[11px] font-medium",
        entityColours[entity.kind] ?? "border-border bg-muted text-muted-foreground",
      )}
    >
      {entity.value}
    </span>
  );
}

// Only addresses the system handles leave the page; anything else would replace the app.
function keepLinksInside(event: React.MouseEvent) {
  const link = (event.target as Element).closest?.("a");
  if (link && !/^(https?:|mailto:)/i.test(link.getAttribute("href") ?? "")) event.preventDefault();
}

export function RunbookDetail({ runbook, search }: { runbook: RunbookDocument; search: RunbookSearch }) {
  const workspaces = useAppStore((state) => state.workspaces);
  const targets = useMemo(() => workspaces.filter((workspace) => !workspace.active), [workspaces]);
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(runbook.content);
  const [shareOpen, setShareOpen] = useState(false);
  const [entities, setEntities] = useState<RunbookEntity[]>([]);
  const [related, setRelated] = useState<RelatedRunbook[]>([]);
  const [previewVersion, setPreviewVersion] = useState(0);
  const previewRef = useRef<HTMLDivElement>(null);
  const { root, folder } = search;

  const review = useReview({
    root,
    documentId: runbook.id,
    title: runbook.title,
    skipText: runbook.title,
    previewRef,
    loadKey: `${root}\n${runbook.id}`,
    previewVersion,
    idPrefix: runbookReviewTexts.idPrefix,
  });

  useEffect(() => {
    let current = true;
    void Promise.allSettled([apiBridge.runbooksEntities(root, runbook.id), apiBridge.runbooksRelated(root, folder, runbook.id)]).then(
      ([found, near]) => {
        if (!current) return;
        setEntities(found.status === "fulfilled" ? ((found.value as RunbookEntity[]) ?? []) : []);
        setRelated(near.status === "fulfilled" ? ((near.value as RelatedRunbook[]) ?? []) : []);
      },
    );
    return () => {
      current = false;
    };
  }, [runbook.id, runbook.content, root, folder]);

  useLayoutEffect(() => {
    if (editing || !previewRef.current) return;
    previewRef.current.innerHTML = renderMarkdown(runbook.content);
    setPreviewVersion((version) => version + 1);
  }, [runbook.content, editing]);

  return (
    <div data-testid="runbook-detail" className="flex h-full min-h-0 flex-col">
      <div className="flex flex-wrap items-start justify-between gap-3 border-b p-4">
        <div className="min-w-0 flex-1">
          <h2 data-testid="runbook-title" className="text-lg font-semibold">
            {runbook.title}
          </h2>
          <div className="mt-1 flex flex-wrap items-center gap-1.5">
            {runbook.date && <span className="text-xs text-muted-foreground">{runbookDate(runbook.date)}</span>}
            {runbook.tags.map((tag) => (
              <Badge key={tag} variant="outline">
                {tag}
              </Badge>
            ))}
            {entities.slice(0, 8).map((entity) => (
              <EntityChip key={`${entity.kind}:${entity.value}`} entity={entity} />
            ))}
          </div>
        </div>
        <div className="flex items-center gap-1">
          {editing ? (
            <>
              <Button
                size="sm"
                onClick={async () => {
                  await search.save(text);
                  setEditing(false);
                }}
              >
                Save
              </Button>
              <Button
                size="sm"
                variant="outline"
                onClick={() => {
                  setText(runbook.content);
                  setEditing(false);
                }}
              >
                Cancel
              </Button>
            </>
          ) : (
            <>
              <Button size="sm" variant="outline" title="Comment selected text" onClick={() => review.startComment()}>
                <MessageSquarePlus />
                Comment
              </Button>
              <Button size="sm" variant="outline" title="Share to workspace" disabled={targets.length === 0} onClick={() => setShareOpen(true)}>
                <Share2 />
                Share
              </Button>
              <Button
                size="icon-sm"
                variant="ghost"
                title="Edit"
                aria-label="Edit"
                onClick={() => {
                  setText(runbook.content);
                  setEditing(true);
                }}
              >
                <Pencil />
              </Button>
              <Button size="icon-sm" variant="ghost" title="Delete" aria-label="Delete" onClick={() => void search.remove(runbook.id)}>
                <Trash2 />
              </Button>
              <Button size="icon-sm" variant="ghost" title="Close" aria-label="Close" onClick={search.close}>
                <X />
              </Button>
            </>
          )}
        </div>
      </div>
      {editing ? (
        <textarea
          data-testid="runbook-editor"
          spellCheck={false}
          className="min-h-0 flex-1 resize-none bg-transparent p-4 font-mono text-sm outline-none"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
      ) : (
        <div className="flex min-h-0 flex-1">
          <div className="min-w-0 flex-1 overflow-y-auto p-4 scrollbar-thin">
            <div
              ref={previewRef}
              data-testid="runbook-preview"
              className="markdown-body max-w-[48rem]"
              onClick={(event) => {
                keepLinksInside(event);
                review.onPreviewClick(event);
              }}
              onContextMenu={review.onPreviewContextMenu}
            />
            {related.length > 0 && (
              <div className="mt-8 max-w-[48rem]">
                <h3 className="text-sm font-semibold">
                  Related incidents <span className="font-normal text-muted-foreground">— share the same services, errors or hosts</span>
                </h3>
                <div className="mt-2 grid gap-2">
                  {related.map((item) => (
                    <button
                      key={item.id}
                      data-testid="related-runbook"
                      className="rounded-md border p-3 text-left hover:bg-accent"
                      onClick={() => void search.open(item.id)}
                    >
                      <div className="flex items-baseline justify-between gap-2">
                        <span className="font-medium">{item.title}</span>
                        <span className="text-xs text-muted-foreground">{runbookDate(item.date)}</span>
                      </div>
                      <div className="mt-1 flex flex-wrap gap-1">
                        {item.shared.map((entity) => (
                          <EntityChip key={`${entity.kind}:${entity.value}`} entity={entity} />
                        ))}
                      </div>
                    </button>
                  ))}
                </div>
              </div>
            )}
          </div>
          <ReviewPanel review={review} texts={runbookReviewTexts} onAdd={() => review.startComment()} />
        </div>
      )}
      <LeaveCommentMenu review={review} onChoose={() => {}} />
      {shareOpen && (
      <ShareDialog
        targets={targets}
        onClose={() => setShareOpen(false)}
        onShare={(targetId) => search.shareToWorkspace(runbook.id, targetId)}
      />
      )}
    </div>
  );
}
