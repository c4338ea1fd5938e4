import { Boxes, Server, SquareTerminal, X } from "lucide-react";
import { useState, type DragEvent, type MouseEvent } from "react";

import type { TerminalSession } from "../lib/types";
import { cn, shownWithRow } from "../lib/utils";
import {
  doubleTabCloseTarget,
  dragData,
  dropPairPicks,
  moveBefore,
  moveToEnd,
  pairKey,
  readDragData,
  stripItems,
  type SplitPair,
} from "./workspaceRules";

export interface TabStripProps {
  sessions: TerminalSession[];
  order: string[];
  pairs: SplitPair[];
  activeId: string | null;
  pairingId: string | null;
  mac: boolean;
  onClickTab: (id: string, withModifier: boolean) => void;
  onClose: (id: string) => void;
  onOrderChange: (order: string[]) => void;
  onPair: (primary: string, secondary: string) => void;
}

const kindIcon = { local: SquareTerminal, ssh: Server, kubernetes: Boxes } as const;

function StatusDot({ session }: { session: TerminalSession }) {
  if (session.status === "connecting") return <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-warning" />;
  if (session.status === "ended") return <span data-testid="session-ended" className="h-1.5 w-1.5 rounded-full bg-muted-foreground/60" />;
  if (session.status === "failed") return <span data-testid="session-failed" className="h-1.5 w-1.5 rounded-full bg-destructive" />;
  if (session.kind !== "local") return <span className="h-1.5 w-1.5 rounded-full bg-success" />;
  return null;
}

export function TabStrip(props: TabStripProps) {
  const { sessions, order, pairs, activeId, pairingId, mac } = props;
  const [dragged, setDragged] = useState<string[]>([]);
  const [overKey, setOverKey] = useState<string | null>(null);
  const byId = new Map(sessions.map((session) => [session.id, session]));
  const modifierHeld = (event: { altKey: boolean; metaKey: boolean }) => (mac ? event.metaKey : event.altKey);

  const dragHandlers = (ids: string[], key: string) => ({
    draggable: true,
    onDragStart: (event: DragEvent) => {
      event.dataTransfer.setData("text/plain", dragData(ids));
      event.dataTransfer.effectAllowed = "copyMove";
      setDragged(ids);
    },
    onDragOver: (event: DragEvent) => {
      event.preventDefault();
      event.stopPropagation();
      event.dataTransfer.dropEffect = modifierHeld(event) ? "link" : "move";
      setOverKey(key);
    },
    onDrop: (event: DragEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const from = dragged.length > 0 ? dragged : readDragData(event.dataTransfer.getData("text/plain"));
      if (modifierHeld(event)) {
        const picks = dropPairPicks(from, ids, activeId, order);
        if (picks) props.onPair(picks[0], picks[1]);
      } else {
        const next = moveBefore(order, from, ids);
        if (next) props.onOrderChange(next);
      }
      setDragged([]);
      setOverKey(null);
    },
    onDragEnd: () => {
      setDragged([]);
      setOverKey(null);
    },
  });

  const tabLabel = (session: TerminalSession) => {
    const Icon = kindIcon[session.kind] ?? SquareTerminal;
    return (
      <>
        <Icon className="h-3.5 w-3.5 shrink-0" />
        <span className="max-w-[140px] truncate">{session.title}</span>
        <StatusDot session={session} />
      </>
    );
  };

  const closeButton = (label: string, onClose: () => void) => (
    <button
      type="button"
      aria-label={label}
      title={label}
      className={cn("ml-1 rounded p-0.5 hover:bg-accent", shownWithRow)}
      onClick={(event) => {
        event.stopPropagation();
        onClose();
      }}
    >
      <X className="h-3 w-3" />
    </button>
  );

  return (
    <div
      role="tablist"
      data-testid="terminal-tabs"
      className="flex min-w-0 flex-1 items-center gap-1 overflow-x-auto py-1"
      onDragOver={(event) => event.preventDefault()}
      onDrop={(event) => {
        event.preventDefault();
        const from = dragged.length > 0 ? dragged : readDragData(event.dataTransfer.getData("text/plain"));
        if (from.length > 0) props.onOrderChange(moveToEnd(order, from));
        setDragged([]);
        setOverKey(null);
      }}
    >
      {stripItems(order, pairs).map((item) => {
        if (item.kind === "single") {
          const session = byId.get(item.id);
          if (!session) return null;
          const selected = session.id === activeId;
          return (
            <div
              key={session.id}
              role="tab"
              aria-selected={selected}
              data-testid="terminal-tab"
              data-session-id={session.id}
              className={cn(
                "group flex cursor-pointer items-center gap-1.5 rounded-md px-2 py-1 text-xs",
                selected ? "bg-accent text-foreground" : "text-muted-foreground hover:bg-accent/50",
                pairingId === session.id && "ring-1 ring-primary",
                overKey === session.id && "outline outline-1 outline-primary",
              )}
              onClick={(event: MouseEvent) => props.onClickTab(session.id, modifierHeld(event))}
              {...dragHandlers([session.id], session.id)}
            >
              {tabLabel(session)}
              {closeButton(`Close ${session.title}`, () => props.onClose(session.id))}
            </div>
          );
        }
        const { pair } = item;
        const key = pairKey(pair);
        const primary = byId.get(pair.primaryId);
        const secondary = byId.get(pair.secondaryId);
        if (!primary || !secondary) return null;
        const either = activeId === pair.primaryId || activeId === pair.secondaryId;
        return (
          <div
            key={key}
            role="tab"
            aria-selected={either}
            data-testid="terminal-double-tab"
            className={cn(
              "group flex cursor-pointer items-center gap-1 rounded-md border border-primary/40 px-1 py-0.5 text-xs",
              either ? "bg-accent" : "hover:bg-accent/50",
              overKey === key && "outline outline-1 outline-primary",
            )}
            onClick={(event: MouseEvent) => props.onClickTab(either ? activeId! : pair.primaryId, modifierHeld(event))}
            {...dragHandlers([pair.primaryId, pair.secondaryId], key)}
          >
            {[primary, secondary].map((session) => (
              <button
                key={session.id}
                type="button"
                data-testid="terminal-tab"
                data-session-id={session.id}
                className={cn(
                  "flex items-center gap-1.5 rounded px-1.5 py-0.5",
                  session.id === activeId ? "bg-background text-foreground" : "text-muted-foreground",
                )}
                onClick={(event) => {
                  event.stopPropagation();
                  props.onClickTab(session.id, modifierHeld(event));
                }}
              >
                {tabLabel(session)}
              </button>
            ))}
            {closeButton("Close active split terminal", () => props.onClose(doubleTabCloseTarget(pair, pairs, activeId)))}
          </div>
        );
      })}
    </div>
  );
}
