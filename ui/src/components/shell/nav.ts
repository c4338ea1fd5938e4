import { BookOpen, KeyRound, LayoutDashboard, type LucideIcon, NotebookPen, Server, TerminalSquare } from "lucide-react";

export interface NavItem {
  path: string;
  label: string;
  icon: LucideIcon;
}

// Sidebar order; each item's data-tour is its path without the slash (the tour points at them).
export const navItems: NavItem[] = [
  { path: "/dashboard", label: "Dashboard", icon: LayoutDashboard },
  { path: "/infrastructure", label: "Infrastructure", icon: Server },
  { path: "/secrets", label: "Secrets", icon: KeyRound },
  { path: "/notes", label: "Notebook", icon: NotebookPen },
  { path: "/runbooks", label: "Runbook Search", icon: BookOpen },
  { path: "/terminal", label: "Terminal", icon: TerminalSquare },
];

export function titleForPath(pathname: string): string {
  if (pathname === "/settings") return "Settings";
  return navItems.find((item) => item.path === pathname)?.label ?? "Dashboard";
}

export function terminalBadge(count: number): string | null {
  if (count < 1) return null;
  return count > 9 ? "9+" : String(count);
}
