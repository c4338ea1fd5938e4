import { Bot, Lock, Settings } from "lucide-react";
import { forwardRef, useEffect, useRef, useState } from "react";
import { NavLink, type NavLinkProps } from "react-router";

import logo from "../../assets/logo.png";
import type { AppSettings } from "../../lib/settings";
import { cn } from "../../lib/utils";
import { useAppStore } from "../../stores/appStore";
import { Switch } from "../ui/switch";
import { Tip } from "../ui/tooltip";
import { navItems, terminalBadge } from "./nav";

const itemClass = ({ isActive }: { isActive: boolean }) =>
  cn(
    "relative flex h-10 w-10 items-center justify-center rounded-lg text-sidebar-foreground transition-colors hover:bg-accent hover:text-foreground",
    isActive &&
      "bg-accent text-foreground before:absolute before:-left-[14px] before:top-2 before:h-6 before:w-[3px] before:rounded-r before:bg-primary",
  );

// The tooltip trigger hands its props down as plain values and would turn NavLink's class
// function into text; this link keeps the function on its own side.
const SidebarLink = forwardRef<HTMLAnchorElement, Omit<NavLinkProps, "className"> & { className?: string }>(function SidebarLink(
  { className, ...props },
  ref,
) {
  return <NavLink ref={ref} {...props} className={(state) => cn(itemClass(state), className)} />;
});

const lengths: { value: AppSettings["terminal"]["aiResponseLength"]; label: string; tip: string }[] = [
  { value: "brief", label: "S", tip: "Short AI replies" },
  { value: "normal", label: "M", tip: "Medium AI replies" },
  { value: "detailed", label: "L", tip: "Detailed AI replies" },
];

// Opens on hover and closes 650 ms after the pointer leaves, unless a click pinned it open.
function AssistantQuickControl() {
  const terminal = useAppStore((state) => state.settings.terminal);
  const updateSettings = useAppStore((state) => state.updateSettings);
  const [open, setOpen] = useState(false);
  const [pinned, setPinned] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  const enabled = terminal.aiAssistantEnabled;

  useEffect(() => () => window.clearTimeout(timer.current), []);
  const enter = () => {
    window.clearTimeout(timer.current);
    setOpen(true);
  };
  const leave = () => {
    window.clearTimeout(timer.current);
    if (!pinned) timer.current = window.setTimeout(() => setOpen(false), 650);
  };
  const click = () => {
    window.clearTimeout(timer.current);
    if (pinned) {
      setPinned(false);
      setOpen(false);
    } else {
      setPinned(true);
      setOpen(true);
    }
  };

  return (
    <div className="relative" onMouseEnter={enter} onMouseLeave={leave}>
      {/* The panel opens to the right of the button, level with its bottom edge: the button's
          tooltip goes below, where it never covers the panel's controls. */}
      <Tip side="bottom" align="start" label={enabled ? "AI assistant" : "AI assistant off"}>
        <button
          aria-label="AI assistant settings"
          aria-expanded={open}
          onClick={click}
          className={cn(
            "flex h-9 w-9 items-center justify-center rounded-full border bg-card text-primary transition-opacity hover:bg-accent",
            !enabled && "opacity-50",
          )}
        >
          <Bot className="h-4 w-4" />
        </button>
      </Tip>
      {open && (
        <div
          data-testid="assistant-panel"
          className="absolute bottom-0 left-12 z-40 flex items-center gap-2 rounded-lg border bg-popover p-2 shadow-lg"
        >
          <Tip label={enabled ? "Disable AI assistant" : "Enable AI assistant"}>
            <span>
              <Switch
                aria-label={enabled ? "Disable AI assistant" : "Enable AI assistant"}
                checked={enabled}
                onCheckedChange={(checked) => updateSettings({ terminal: { aiAssistantEnabled: checked } })}
              />
            </span>
          </Tip>
          {lengths.map((length) => (
            <Tip key={length.value} label={length.tip}>
              <button
                aria-label={length.tip}
                disabled={!enabled}
                onClick={() => {
                  updateSettings({ terminal: { aiResponseLength: length.value } });
                  setPinned(false);
                  setOpen(false);
                }}
                className={cn(
                  "h-7 w-7 rounded-md text-xs font-semibold hover:bg-accent disabled:opacity-40",
                  terminal.aiResponseLength === length.value && "bg-primary text-primary-foreground hover:bg-primary",
                )}
              >
                {length.label}
              </button>
            </Tip>
          ))}
        </div>
      )}
    </div>
  );
}

export function Sidebar() {
  const sessions = useAppStore((state) => state.sessions.length);
  const lock = useAppStore((state) => state.lock);
  const badge = terminalBadge(sessions);
  return (
    <aside className="flex w-[68px] shrink-0 flex-col items-center border-r bg-sidebar pb-3">
      <div className="drag-region flex h-14 w-full items-center justify-center">
        <img src={logo} alt="Tessak" width={32} height={32} className="rounded-lg" draggable={false} />
      </div>
      <nav className="flex flex-col items-center gap-1.5">
        {navItems.map((item) => (
          <Tip key={item.path} side="right" label={item.label}>
            <SidebarLink to={item.path} aria-label={item.label} data-tour={item.path.slice(1)}>
              <item.icon className="h-5 w-5" />
              {item.path === "/terminal" && badge && (
                <span
                  data-testid="terminal-badge"
                  className="absolute -right-1 -top-1 min-w-[18px] rounded-full bg-primary px-1 text-center text-[10px] font-semibold leading-[18px] text-primary-foreground"
                >
                  {badge}
                </span>
              )}
            </SidebarLink>
          </Tip>
        ))}
      </nav>
      <div className="my-3 h-px w-8 bg-border" />
      <AssistantQuickControl />
      <div className="mt-auto flex flex-col items-center gap-1.5">
        <Tip side="right" label="Settings">
          <SidebarLink to="/settings" aria-label="Settings">
            <Settings className="h-5 w-5" />
          </SidebarLink>
        </Tip>
        <Tip side="right" label="Lock vault">
          <button aria-label="Lock vault" onClick={() => void lock()} className={itemClass({ isActive: false })}>
            <Lock className="h-5 w-5" />
          </button>
        </Tip>
      </div>
    </aside>
  );
}
