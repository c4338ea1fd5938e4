import { Command } from "cmdk";
import {
  BookOpen,
  Boxes,
  Copy,
  FilePlus2,
  Gift,
  KeyRound,
  LayoutDashboard,
  Lock,
  type LucideIcon,
  Plus,
  RefreshCw,
  Server as ServerIcon,
  Settings,
  Sparkles,
  TerminalSquare,
} from "lucide-react";
import { useLayoutEffect, useRef } from "react";
import { useNavigate } from "react-router";

import { useDemoWorkspace } from "../../hooks/useDemoWorkspace";
import { useOpenSession } from "../../hooks/useOpenSession";
import { apiBridge } from "../../lib/api";
import { errorText } from "../../lib/describeError";
import { restoreFocus } from "../../lib/keyboardFocus";
import { distributionLabels, environmentLabels, labelOf, secretCategoryLabels } from "../../lib/labels";
import { useAppStore } from "../../stores/appStore";

interface PaletteItem {
  id: string;
  label: string;
  match?: string;
  side?: string;
  icon: LucideIcon;
  trailing?: LucideIcon;
  run: () => void | Promise<void>;
}

// Every word typed must appear in the item's label or match text.
export function paletteFilter(_value: string, search: string, keywords?: string[]): number {
  const haystack = (keywords ?? []).join(" ").toLowerCase();
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  return words.every((word) => haystack.includes(word)) ? 1 : 0;
}

// The palette's dialog does not say where the keyboard was before it opened: it is noted here,
// before the dialog takes it (layout effects run first), and given back once the dialog is gone,
// unless what was chosen took it (a dialog, a page's field).
function useKeyboardReturn(open: boolean) {
  const returnTo = useRef<Element | null>(null);
  useLayoutEffect(() => {
    if (open) {
      returnTo.current = document.activeElement;
      return;
    }
    const target = returnTo.current;
    returnTo.current = null;
    if (!target) return;
    const timer = window.setTimeout(() => restoreFocus(target), 0);
    return () => window.clearTimeout(timer);
  }, [open]);
}

export default function CommandPalette() {
  const open = useAppStore((state) => state.paletteOpen);
  const setOpen = useAppStore((state) => state.setPaletteOpen);
  useKeyboardReturn(open);
  const servers = useAppStore((state) => state.servers);
  const clusters = useAppStore((state) => state.clusters);
  const secrets = useAppStore((state) => state.secrets);
  const navigate = useNavigate();
  const openSession = useOpenSession();
  const demo = useDemoWorkspace();
  const store = useAppStore.getState;

  const checkForUpdates = async () => {
    try {
      const info = await apiBridge.checkForUpdate();
      if (!info) store().toast({ title: "Update check is available in the desktop app" });
      // A check that could not be made knows nothing of the latest version.
      else if (info.checkError) store().toast({ title: "Couldn't check for updates", description: info.checkError, variant: "error" });
      else if (info.updateAvailable)
        store().toast({ title: `Tessak ${info.latestVersion} is available`, description: "Open Settings for the download link." });
      else store().toast({ title: `You're on the latest version (${info.currentVersion})`, variant: "success" });
    } catch (error) {
      store().toast({ title: "Update check failed", description: errorText(error), variant: "error" });
    }
  };

  const groups: [string, PaletteItem[]][] = [
    [
      "Navigate",
      [
        { id: "nav-dashboard", label: "Dashboard", icon: LayoutDashboard, run: () => navigate("/dashboard") },
        { id: "nav-terminal", label: "Terminal workspace", icon: TerminalSquare, run: () => navigate("/terminal") },
        { id: "nav-runbooks", label: "Runbook Search", match: "runbook search incident 502 fix what helped", icon: BookOpen, run: () => navigate("/runbooks") },
        { id: "nav-settings", label: "Settings", icon: Settings, run: () => navigate("/settings") },
      ],
    ],
    [
      "Actions",
      [
        { id: "new-server", label: "New server", match: "action new server add host ssh", icon: Plus, run: () => navigate("/infrastructure", { state: { create: true } }) },
        { id: "new-cluster", label: "New cluster", match: "action new cluster add kubernetes", icon: Plus, run: () => navigate("/infrastructure?tab=clusters", { state: { create: true } }) },
        { id: "new-secret", label: "New secret", match: "action new secret add credential vault", icon: Plus, run: () => navigate("/secrets", { state: { create: true } }) },
        { id: "new-runbook", label: "New runbook", match: "action new runbook create document", icon: FilePlus2, run: () => navigate("/runbooks", { state: { create: true } }) },
        { id: "open-local", label: "Open local terminal", match: "action open local terminal shell session", icon: TerminalSquare, run: () => void openSession("local", "Local terminal") },
        { id: "lock", label: "Lock vault", match: "action lock vault secure lock screen", icon: Lock, run: () => store().lock() },
        demo.present
          ? { id: "demo", label: "Remove demo data", match: "action remove demo workspace data", icon: Sparkles, run: demo.remove }
          : { id: "demo", label: "Load demo workspace", match: "action load demo workspace example incident", icon: Sparkles, run: demo.load },
        { id: "updates", label: "Check for updates", match: "action check for updates new version", icon: RefreshCw, run: checkForUpdates },
        { id: "whats-new", label: "What's new", match: "action what's new changelog release notes", icon: Gift, run: () => store().setWhatsNewOpen(true) },
      ],
    ],
    [
      "Servers",
      servers.map((server) => ({
        id: `server-${server.id}`,
        label: server.name,
        side: `${labelOf(environmentLabels, server.environment)} · ${server.host}`,
        match: ["server", server.name, server.host, ...(server.tags ?? []), server.notes ?? ""].join(" "),
        icon: ServerIcon,
        run: () => void openSession("ssh", server.name, server.id),
      })),
    ],
    [
      "Clusters",
      clusters.map((cluster) => ({
        id: `cluster-${cluster.id}`,
        label: cluster.name,
        side: `${labelOf(distributionLabels, cluster.distribution)} · ${cluster.context}`,
        match: ["cluster", cluster.name, cluster.context, ...(cluster.tags ?? [])].join(" "),
        icon: Boxes,
        run: () => void openSession("kubernetes", cluster.name, cluster.id),
      })),
    ],
    [
      "Secrets",
      secrets.map((secret) => {
        const category = labelOf(secretCategoryLabels, secret.category);
        return {
          id: `secret-${secret.id}`,
          label: secret.name,
          side: category,
          match: ["secret", secret.name, ...(secret.tags ?? []), category].join(" "),
          icon: KeyRound,
          trailing: Copy,
          run: async () => {
            try {
              await navigator.clipboard.writeText(secret.value);
              store().toast({ title: `${secret.name} copied`, variant: "success" });
            } catch (error) {
              store().toast({ title: "Could not copy", description: errorText(error), variant: "error" });
            }
          },
        };
      }),
    ],
  ];

  const choose = (item: PaletteItem) => {
    setOpen(false);
    Promise.resolve()
      .then(item.run)
      .catch((error) => {
        if (item.id === "demo") store().toast({ title: "Demo workspace action failed", description: errorText(error), variant: "error" });
      });
  };

  return (
    <Command.Dialog
      open={open}
      onOpenChange={setOpen}
      label="Universal search"
      filter={paletteFilter}
      className="tessak-cmdk"
      overlayClassName="fixed inset-0 z-50 bg-black/60 backdrop-blur-sm"
      contentClassName="fixed left-1/2 top-[14%] z-50 w-full max-w-xl -translate-x-1/2 overflow-hidden rounded-xl border bg-popover text-popover-foreground shadow-2xl"
    >
      <div className="cmdk-input-row flex items-center gap-2 border-b px-3">
        <Command.Input placeholder="Search servers, clusters, secrets, actions…" className="h-12 flex-1 bg-transparent text-sm outline-none placeholder:text-muted-foreground" />
        <kbd className="cmdk-esc rounded border px-1.5 text-[10px] text-muted-foreground">ESC</kbd>
      </div>
      <Command.List className="max-h-[360px] overflow-y-auto p-2 scrollbar-thin">
        <Command.Empty className="py-8 text-center text-sm text-muted-foreground">No results found.</Command.Empty>
        {groups.map(([heading, items]) =>
          items.length === 0 ? null : (
            <Command.Group key={heading} heading={heading} className="[&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:py-1.5 [&_[cmdk-group-heading]]:text-xs [&_[cmdk-group-heading]]:text-muted-foreground">
              {items.map((item) => (
                <Command.Item
                  key={item.id}
                  value={item.id}
                  keywords={[item.label, item.match ?? ""]}
                  onSelect={() => choose(item)}
                  className="cmdk-action flex cursor-default items-center gap-3 rounded-md px-2 py-2 text-sm data-[selected=true]:bg-accent"
                >
                  <item.icon className="h-4 w-4 text-muted-foreground" />
                  <span className="flex-1 truncate">{item.label}</span>
                  {item.side && <span className="cmdk-meta truncate text-xs text-muted-foreground">{item.side}</span>}
                  {item.trailing && <item.trailing className="h-3.5 w-3.5 text-muted-foreground" />}
                </Command.Item>
              ))}
            </Command.Group>
          ),
        )}
      </Command.List>
      <div className="cmdk-footer flex items-center gap-4 border-t px-3 py-2 text-[11px] text-muted-foreground">
        <span>
          <kbd>↑↓</kbd> navigate
        </span>
        <span>
          <kbd>↵</kbd> run
        </span>
        <span className="ml-auto">Universal Search</span>
      </div>
    </Command.Dialog>
  );
}
