const activeTerminalInput = (root: HTMLElement | null) =>
  root?.querySelector<HTMLElement>("[data-testid=terminal-pane][data-active=true] .xterm-helper-textarea") ?? null;

// After a toolbar action that opens nothing (a new tab, a split, starting a recording), typing
// goes on into the active terminal, as in a native terminal. Two frames let a new or newly
// active pane appear first; whatever took the keyboard meanwhile (a dialog, a text field, the
// pane itself) keeps it.
export function returnKeyboardToTerminal(root: HTMLElement | null, from: Element | null): void {
  const give = () => {
    const focused = document.activeElement;
    if (focused && focused !== document.body && focused !== from) return;
    activeTerminalInput(root)?.focus();
  };
  window.requestAnimationFrame(() => window.requestAnimationFrame(give));
}

// A dialog of the terminal workspace gives the keyboard back to the active terminal when it
// closes, whichever button opened it, so that typing goes on at once. It stays where it is when
// something else took it meanwhile, and nowhere when the terminal is out of reach (another page
// is shown, or the vault is locked).
export function keyboardBackToTerminal(root: HTMLElement | null): void {
  const focused = document.activeElement;
  if (focused && focused !== document.body && focused.isConnected) return;
  activeTerminalInput(root)?.focus();
}
