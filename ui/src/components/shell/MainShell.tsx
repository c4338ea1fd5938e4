import { lazy, Suspense } from "react";
import { Navigate, Route, Routes, useLocation } from "react-router";

import { useLeftOutNotices } from "../../hooks/useLeftOutNotices";
import { cn, inertWhen } from "../../lib/utils";
import { useAppStore } from "../../stores/appStore";
import { DialogsSuspended } from "../ui/dialog";
import { ErrorBoundary } from "./ErrorBoundary";
import { CrashNotice, UpdateNotice, useWhatsNewOnUpdate } from "./Notices";
import { Sidebar } from "./Sidebar";
import { TerminalLayer } from "./TerminalLayer";
import { TopBar } from "./TopBar";

// Each view's code arrives when it is first shown, so the first screen stays small.
const DashboardPage = lazy(() => import("../../routes/Dashboard"));
const InfrastructurePage = lazy(() => import("../../routes/Infrastructure"));
const SecretsPage = lazy(() => import("../../routes/Secrets"));
const NotesPage = lazy(() => import("../../routes/Notes"));
const RunbooksPage = lazy(() => import("../../routes/Runbooks"));
const SettingsPage = lazy(() => import("../../routes/Settings"));
const WhatsNewDialog = lazy(() => import("./WhatsNew"));
const ProductTour = lazy(() => import("../../screens/ProductTour"));

function RoutedView() {
  const { pathname } = useLocation();
  return (
    <ErrorBoundary resetKey={pathname}>
      <Suspense fallback={null}>
        <Routes>
          <Route path="/" element={<Navigate to="/dashboard" replace />} />
          <Route path="/dashboard" element={<DashboardPage />} />
          <Route path="/infrastructure" element={<InfrastructurePage />} />
          <Route path="/servers" element={<Navigate to="/infrastructure" replace />} />
          <Route path="/clusters" element={<Navigate to="/infrastructure?tab=clusters" replace />} />
          <Route path="/secrets" element={<SecretsPage />} />
          <Route path="/notes" element={<NotesPage />} />
          <Route path="/runbooks" element={<RunbooksPage />} />
          <Route path="/terminal" element={null} />
          <Route path="/settings" element={<SettingsPage />} />
          <Route path="*" element={<Navigate to="/dashboard" replace />} />
        </Routes>
      </Suspense>
    </ErrorBoundary>
  );
}

export function MainShell() {
  const { pathname } = useLocation();
  const locked = useAppStore((state) => state.locked);
  const whatsNewOpen = useAppStore((state) => state.whatsNewOpen);
  useWhatsNewOnUpdate();
  useLeftOutNotices();
  // While locked the shell stays mounted behind the vault's screen, out of reach of every key,
  // click and Tab (the terminals behind it included) and unable to rise above it.
  return (
    <div data-testid="main-shell" className={cn("flex h-full flex-col", locked && "isolate")} aria-hidden={locked || undefined} {...inertWhen(locked)}>
      <DialogsSuspended.Provider value={locked}>
        <TopBar />
        <UpdateNotice />
        <CrashNotice />
        {whatsNewOpen && (
          <Suspense fallback={null}>
            <WhatsNewDialog />
          </Suspense>
        )}
        <div className="flex min-h-0 flex-1">
          <Sidebar />
          <main className="relative min-w-0 flex-1">
            <RoutedView />
            <TerminalLayer visible={pathname === "/terminal"} />
          </main>
        </div>
        {!locked && (
          <Suspense fallback={null}>
            <ProductTour />
          </Suspense>
        )}
      </DialogsSuspended.Provider>
    </div>
  );
}
