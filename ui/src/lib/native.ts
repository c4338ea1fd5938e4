// The desktop program's native pickers and opener, which the page may use besides commands.
import { invokeCommand, isDesktopShell } from "./bridge";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  filters?: FileFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: FileFilter[];
  defaultPath?: string;
}

// The chosen path, or null when the user cancelled (or outside the desktop shell).
export function openDialog(options: OpenDialogOptions = {}): Promise<string | null> {
  if (!isDesktopShell) return Promise.resolve(null);
  return invokeCommand<string | null>("plugin:dialog|open", { ...options });
}

export function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  if (!isDesktopShell) return Promise.resolve(null);
  return invokeCommand<string | null>("plugin:dialog|save", { ...options });
}

// Opens an http(s) address or a local path with the system's handler.
export function openWithSystem(target: string): Promise<void> {
  if (!isDesktopShell) return Promise.resolve();
  return invokeCommand<null>("plugin:opener|open", { target }).then(() => undefined);
}

// Several files at once: the chosen paths, or null when the user cancelled.
export function openFilesDialog(options: Omit<OpenDialogOptions, "directory"> = {}): Promise<string[] | null> {
  if (!isDesktopShell) return Promise.resolve(null);
  return invokeCommand<string[] | null>("plugin:dialog|open", { ...options, multiple: true });
}

// Empties the system clipboard after `afterMs`, unless it no longer holds the text whose SHA-256
// digest (lower-case hex) is given. The desktop program does it, since the web view refuses
// clipboard writes outside a user gesture.
export function clearClipboardLater(digest: string, afterMs: number): Promise<void> {
  if (!isDesktopShell) return Promise.reject(new Error("no desktop program"));
  return invokeCommand<null>("plugin:clipboard|clear_later", { digest, afterMs }).then(() => undefined);
}

// The system clipboard's text, whichever program put it there; null when it holds no text. The
// desktop program reads it, as the web view refuses the page's own reads outside a paste event.
export function readClipboardText(): Promise<string | null> {
  if (!isDesktopShell) return navigator.clipboard.readText();
  return invokeCommand<string | null>("plugin:clipboard|read_text", {});
}
