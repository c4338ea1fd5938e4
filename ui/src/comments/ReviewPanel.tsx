import { MessageSquarePlus } from "lucide-react";
import "./comments.css";
import { useEffect, useRef } from "react";

import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { cn } from "../lib/utils";
import type { ReviewHostTexts } from "./types";
import type { ReviewState } from "./useReview";

function messageTime(text: string): string {
  const at = new Date(text);
  if (Number.isNaN(at.getTime())) return text;
  return at.toLocaleString(undefined, { day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" });
}

const fieldClass =
  "w-full resize-none rounded-md border border-input bg-transparent px-2 py-1.5 text-sm focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring";

export function ReviewPanel({ review, texts, onAdd }: { review: ReviewState; texts: ReviewHostTexts; onAdd: () => void }) {
  const { threads, pending } = review;
  return (
    <aside
      data-testid="review-panel"
      className="flex shrink-0 flex-col gap-3 overflow-y-auto border-l p-3 scrollbar-thin"
      style={{ width: texts.width }}
    >
      <div className="flex items-center justify-between gap-2">
        <div>
          <h3 className="text-sm font-semibold">Review</h3>
          <p className="text-xs text-muted-foreground">
            {review.loading ? "Loading…" : `${review.openCount} open · ${threads.length} total`}
          </p>
        </div>
        <Button size="sm" variant="outline" onClick={onAdd}>
          <MessageSquarePlus />
          Add
        </Button>
      </div>
      {pending && (
        <div data-testid="pending-comment" className="flex flex-col gap-2 rounded-md border p-2">
          <p className="line-clamp-3 text-xs italic text-muted-foreground">“{pending.text}”</p>
          <textarea
            className={fieldClass}
            rows={3}
            autoFocus
            placeholder="Write a short review note…"
            value={review.draft}
            onChange={(event) => review.setDraft(event.target.value)}
          />
          <div className="flex justify-end gap-2">
            <Button size="sm" variant="ghost" onClick={review.cancelComment}>
              Cancel
            </Button>
            <Button size="sm" disabled={!review.draft.trim()} onClick={() => void review.add()}>
              Add comment
            </Button>
          </div>
        </div>
      )}
      {threads.length === 0 && !pending && <p className="text-sm text-muted-foreground">{texts.empty}</p>}
      {threads.map((thread) => {
        const orphaned = review.orphaned.has(thread.id);
        return (
          <div
            key={thread.id}
            id={texts.idPrefix + thread.id}
            data-testid="comment-thread"
            className={cn(
              "flex flex-col gap-2 rounded-md border p-2",
              thread.resolved && "opacity-60",
              review.activeId === thread.id && "ring-2 ring-primary",
            )}
          >
            <div className="flex items-start justify-between gap-2">
              <button
                className="min-w-0 text-left text-xs italic text-muted-foreground hover:text-foreground disabled:cursor-not-allowed disabled:hover:text-muted-foreground"
                title={orphaned ? texts.orphaned : texts.jump}
                disabled={orphaned}
                onClick={() => review.jumpToMark(thread.id)}
              >
                “{thread.anchorText}”
              </button>
              {orphaned ? (
                <Badge variant="warning" title="This comment's anchor text was edited or removed">
                  Orphaned
                </Badge>
              ) : (
                <Badge variant={thread.resolved ? "secondary" : "outline"}>{thread.resolved ? "Resolved" : "Open"}</Badge>
              )}
            </div>
            {thread.messages.map((message) => (
              <div key={message.id} className="text-sm">
                <div className="flex items-baseline justify-between gap-2 text-xs text-muted-foreground">
                  <span className="font-medium text-foreground">{message.author}</span>
                  <span>{messageTime(message.createdAt)}</span>
                </div>
                <p className="whitespace-pre-wrap break-words">{message.body}</p>
              </div>
            ))}
            <textarea
              className={fieldClass}
              rows={1}
              placeholder="Reply…"
              value={review.replies[thread.id] ?? ""}
              onChange={(event) => review.setReply(thread.id, event.target.value)}
            />
            <div className="flex justify-end gap-1">
              <Button size="sm" variant="ghost" onClick={() => void review.toggleResolved(thread)}>
                {thread.resolved ? "Reopen" : "Resolve"}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => void review.remove(thread.id)}>
                Delete
              </Button>
              <Button size="sm" variant="outline" disabled={!(review.replies[thread.id] ?? "").trim()} onClick={() => void review.reply(thread.id)}>
                Reply
              </Button>
            </div>
          </div>
        );
      })}
    </aside>
  );
}

// The one-item menu a right-click over a selection in the preview opens.
export function LeaveCommentMenu({ review, onChoose }: { review: ReviewState; onChoose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const { menu, closeMenu } = review;
  useEffect(() => {
    if (!menu) return;
    const onPress = (event: Event) => {
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      closeMenu();
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && closeMenu();
    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      document.removeEventListener("keydown", onKey);
    };
  }, [menu, closeMenu]);
  if (!menu) return null;
  return (
    <div
      ref={ref}
      role="menu"
      data-testid="leave-comment-menu"
      className="fixed z-[200] min-w-[10rem] rounded-md border bg-popover p-1 text-popover-foreground shadow-lg"
      style={{ left: menu.x, top: menu.y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      <button
        role="menuitem"
        className="flex w-full items-center gap-2 rounded-sm px-2 py-1.5 text-left text-sm hover:bg-accent"
        onClick={() => {
          review.startComment(menu.anchor);
          onChoose();
        }}
      >
        <MessageSquarePlus className="h-4 w-4" />
        Leave comment
      </button>
    </div>
  );
}
