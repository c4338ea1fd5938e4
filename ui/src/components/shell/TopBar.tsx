import { Search } from "lucide-react";
import { useLocation } from "react-router";

import { cn, isMacPlatform } from "../../lib/utils";
import { useAppStore } from "../../stores/appStore";
import { titleForPath } from "./nav";
import { WorkspaceSwitcher } from "./WorkspaceSwitcher";

export function TopBar() {
  const { pathname } = useLocation();
  const setPaletteOpen = useAppStore((state) => state.setPaletteOpen);
  const mac = isMacPlatform();
  return (
    <header className={cn("drag-region flex h-11 shrink-0 items-center gap-3 border-b pr-4", mac ? "pl-[84px]" : "pl-4")}>
      <h1 data-testid="top-bar-title" className="drag-region text-sm font-semibold">
        {titleForPath(pathname)}
      </h1>
      <div className="no-drag">
        <WorkspaceSwitcher />
      </div>
      <button
        onClick={() => setPaletteOpen(true)}
        className="no-drag ml-auto flex h-8 w-full max-w-md items-center gap-2 rounded-md border bg-card/60 px-3 text-sm text-muted-foreground hover:bg-accent"
      >
        <Search className="h-4 w-4" />
        <span className="flex-1 text-left">Search servers, clusters, secrets…</span>
        <kbd className="rounded border px-1.5 text-[10px]">{mac ? "⌘ K" : "Ctrl K"}</kbd>
      </button>
    </header>
  );
}
