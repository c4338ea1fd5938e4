import { lazy, Suspense, useEffect, useRef, useState } from "react";

import { OnboardingScreen } from "../../screens/OnboardingScreen";
import { VaultScreen } from "../../screens/VaultScreen";
import { useAppStore } from "../../stores/appStore";
import { MainShell } from "./MainShell";
import { TextFieldMenu } from "./TextFieldMenu";
import { Toasts } from "./Toasts";

const CommandPalette = lazy(() => import("./CommandPalette"));

// Dark when asked for, or when following a system that prefers dark; a short transition on
// every change of the class.
function useTheme() {
  const theme = useAppStore((state) => state.settings.appearance.theme);
  const [systemDark, setSystemDark] = useState(() => window.matchMedia?.("(prefers-color-scheme: dark)").matches ?? true);
  const first = useRef(true);

  useEffect(() => {
    if (theme !== "system" || !window.matchMedia) return;
    const query = window.matchMedia("(prefers-color-scheme: dark)");
    const follow = () => setSystemDark(query.matches);
    follow();
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);

  const dark = theme === "dark" || (theme === "system" && systemDark);
  useEffect(() => {
    const root = document.documentElement;
    if (root.classList.contains("dark") === dark) {
      first.current = false;
      return;
    }
    if (!first.current) root.classList.add("theme-transition");
    first.current = false;
    root.classList.toggle("dark", dark);
    const timer = window.setTimeout(() => root.classList.remove("theme-transition"), 220);
    return () => window.clearTimeout(timer);
  }, [dark]);
}

function usePaletteShortcut() {
  const setPaletteOpen = useAppStore((state) => state.setPaletteOpen);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && !event.altKey && event.key.toLowerCase() === "k") {
        event.preventDefault();
        setPaletteOpen(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [setPaletteOpen]);
}

// The moment the first real screen is on the page, for the start-up benchmark.
function useFirstScreenMark(booting: boolean) {
  useEffect(() => {
    if (!booting && performance.getEntriesByName("tessak:first-screen").length === 0) performance.mark("tessak:first-screen");
  }, [booting]);
}

function Screen() {
  const booting = useAppStore((state) => state.booting);
  useFirstScreenMark(booting);
  const needsOnboarding = useAppStore((state) => state.workspaceOnboarding?.needsOnboarding === true);
  const hasUnlocked = useAppStore((state) => state.hasUnlocked);
  const locked = useAppStore((state) => state.locked);

  if (booting) return <div data-testid="booting" className="h-full bg-background" />;
  if (needsOnboarding && !hasUnlocked) return <OnboardingScreen />;
  if (!hasUnlocked) return <VaultScreen />;
  return (
    <>
      <MainShell />
      {locked && <VaultScreen overlay />}
    </>
  );
}

export function AppRoot() {
  const bootstrap = useAppStore((state) => state.bootstrap);
  const paletteOpen = useAppStore((state) => state.paletteOpen);
  const [paletteLoaded, setPaletteLoaded] = useState(false);

  useEffect(() => {
    void bootstrap();
  }, [bootstrap]);
  useEffect(() => {
    if (paletteOpen) setPaletteLoaded(true);
  }, [paletteOpen]);
  useTheme();
  usePaletteShortcut();

  return (
    <>
      <Screen />
      {paletteLoaded && (
        <Suspense fallback={null}>
          <CommandPalette />
        </Suspense>
      )}
      <Toasts />
      <TextFieldMenu />
    </>
  );
}
