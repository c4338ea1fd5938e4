import type { ITheme } from "@xterm/xterm";

import type { AppSettings } from "../lib/settings";

type TerminalTheme = AppSettings["terminal"]["theme"];

export const terminalThemes: Record<TerminalTheme, ITheme> = {
  dark: {
    background: "#0c0c10",
    foreground: "#e4e4e7",
    cursor: "#a78bfa",
    selectionBackground: "#3f3f5f",
    black: "#1a1a22",
    brightBlack: "#52525b",
  },
  light: {
    background: "#fbfbfd",
    foreground: "#27272a",
    cursor: "#7c3aed",
    selectionBackground: "#d4d4f5",
    black: "#27272a",
    brightBlack: "#71717a",
  },
  solarized: {
    background: "#002b36",
    foreground: "#93a1a1",
    cursor: "#b58900",
    selectionBackground: "#073642",
    black: "#073642",
    brightBlack: "#586e75",
  },
  dracula: {
    background: "#282a36",
    foreground: "#f8f8f2",
    cursor: "#ff79c6",
    selectionBackground: "#44475a",
    black: "#21222c",
    brightBlack: "#6272a4",
  },
};

export function themeFor(name: string): ITheme {
  return terminalThemes[name as TerminalTheme] ?? terminalThemes.dark;
}

export function fontFamilyFor(family: string): string {
  return `"${family}", ui-monospace, monospace`;
}
