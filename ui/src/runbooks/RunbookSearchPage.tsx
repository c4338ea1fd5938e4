import { BookOpen, Loader2, Plus, Search } from "lucide-react";
import { useEffect, useRef } from "react";
import { useLocation } from "react-router";

import { EmptyState } from "../components/common/EmptyState";
import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { cn } from "../lib/utils";
import { Highlighted } from "./Highlighted";
import { queryTokens } from "./queryTokens";
import { RunbookDetail } from "./RunbookDetail";
import { runbookDate } from "./types";
import { useRunbookSearch } from "./useRunbookSearch";

interface ArrivalState {
  openId?: string;
  create?: boolean;
}

export function RunbookSearchPage() {
  const search = useRunbookSearch();
  const location = useLocation();
  const arrival = (location.state ?? {}) as ArrivalState;
  const handledOpenId = useRef<string | null>(null);
  const created = useRef(false);
  const tokens = queryTokens(search.query);
  const blank = search.query.trim() === "";

  useEffect(() => {
    if (!search.root) return;
    if (arrival.openId && arrival.openId !== handledOpenId.current) {
      handledOpenId.current = arrival.openId;
      void search.open(arrival.openId);
    }
    if (arrival.create && !created.current) {
      created.current = true;
      void search.create();
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [search.root, arrival.openId, arrival.create]);

  return (
    <div data-testid="runbook-page" className="flex h-full min-h-0 flex-col">
      <div className="flex flex-wrap items-center gap-3 border-b px-6 py-4">
        <h1 className="text-xl font-semibold tracking-tight">
          Runbook Search <span className="text-sm font-normal text-muted-foreground">— find what fixed it last time</span>
        </h1>
        <div className="relative min-w-[18rem] flex-1">
          <Search className="absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
          <input
            autoFocus
            data-testid="runbook-query"
            spellCheck={false}
            placeholder="Describe the problem — 502 nginx, pod crashloop, disk full…"
            className="h-9 w-full rounded-md border border-input bg-transparent pl-8 pr-8 text-sm focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
            value={search.query}
            onChange={(event) => search.setQuery(event.target.value)}
          />
          {search.searching && <Loader2 className="absolute right-2.5 top-1/2 h-4 w-4 -translate-y-1/2 animate-spin text-muted-foreground" />}
        </div>
        <Button onClick={() => void search.create()}>
          <Plus />
          New runbook
        </Button>
      </div>
      <div className="flex min-h-0 flex-1">
        <div data-testid="runbook-hits" className="w-[420px] shrink-0 overflow-y-auto border-r p-3 scrollbar-thin">
          {search.hits.length === 0 ? (
            blank ? (
              <EmptyState
                icon={BookOpen}
                title="No runbooks yet"
                description="Runbooks are created here, or automatically from a recorded terminal session via auto-doc."
                action={{ label: "New runbook", onClick: () => void search.create() }}
              />
            ) : (
              <EmptyState
                icon={Search}
                title={`No runbook matches “${search.query}”.`}
                description="Try a different search, or write a new runbook for this topic."
                action={{ label: `Write one for “${search.query}”`, onClick: () => void search.create(search.query) }}
              />
            )
          ) : (
            <>
              {blank && (
                <p data-testid="runbook-count" className="px-1 pb-2 text-xs text-muted-foreground">
                  {search.searching ? "Searching…" : `${search.hits.length} ${search.hits.length === 1 ? "runbook" : "runbooks"}`}
                </p>
              )}
              <div className="flex flex-col gap-1.5">
                {search.hits.map((hit) => (
                  <button
                    key={hit.id}
                    data-testid="runbook-hit"
                    data-id={hit.id}
                    className={cn(
                      "rounded-md border p-3 text-left transition-colors hover:bg-accent",
                      search.selected?.id === hit.id && "border-primary bg-accent",
                    )}
                    onClick={() => void search.open(hit.id)}
                  >
                    <div className="flex items-baseline justify-between gap-2">
                      <span className="font-medium">
                        <Highlighted text={hit.title} tokens={tokens} />
                      </span>
                      <span className="shrink-0 text-xs text-muted-foreground">{runbookDate(hit.date)}</span>
                    </div>
                    <p className="mt-1 line-clamp-2 text-sm text-muted-foreground">
                      <Highlighted text={hit.solution || hit.snippet} tokens={tokens} />
                    </p>
                    {hit.tags.length > 0 && (
                      <div className="mt-1.5 flex flex-wrap gap-1">
                        {hit.tags.slice(0, 5).map((tag) => (
                          <Badge key={tag} variant="outline">
                            {tag}
                          </Badge>
                        ))}
                      </div>
                    )}
                  </button>
                ))}
              </div>
            </>
          )}
        </div>
        <div className="min-w-0 flex-1">
          {search.selected ? (
            <RunbookDetail key={search.selected.id} runbook={search.selected} search={search} />
          ) : (
            <div className="flex h-full items-center justify-center p-8 text-center text-sm text-muted-foreground">
              Search a symptom on the left, then pick a runbook to see the full write-up and what helped last time.
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
