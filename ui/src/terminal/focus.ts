// After a toolbar action that opens nothing (a new tab, a split, starting a recording), typing
// goes on into the active terminal, as in a native terminal. Two frames let a new or newly
// active pane appear first; whatever took the keyboard meanwhile (a dialog, a text field, the
// pane itself) keeps it.
export function returnKeyboardToTerminal(root: HTMLElement | null, from: Element | null): void {
  const give = () => {
    const focused = document.activeElement;
    if (focused && focused !== document.body && focused !== from) return;
    root?.querySelector<HTMLElement>("[data-testid=terminal-pane][data-active=true] .xterm-helper-textarea")?.focus();
  };
  window.requestAnimationFrame(() => window.requestAnimationFrame(give));
}
