// What a key press in a terminal pane does. On Linux Ctrl+Shift stands where Cmd stands on a
// Mac, so plain Ctrl+letter always belongs to the shell (Ctrl+C, Ctrl+W, Ctrl+T…).
export interface KeyLike {
  key: string;
  code?: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export type KeyDecision =
  | { kind: "control"; data: string }
  | { kind: "copy" }
  | { kind: "paste" }
  | { kind: "page" }
  | { kind: "terminal" };

function letterOf(event: KeyLike): string | null {
  if (/^[a-z]$/i.test(event.key)) return event.key.toUpperCase();
  const code = event.code ? /^Key([A-Z])$/.exec(event.code) : null;
  return code ? code[1] : null;
}

export function decideKey(event: KeyLike, mac: boolean): KeyDecision {
  const letter = letterOf(event);
  const cmd = mac ? event.metaKey : event.ctrlKey && event.shiftKey;
  if (cmd && !event.altKey) {
    if (letter === "C") return { kind: "copy" };
    if (letter === "V") return { kind: "paste" };
    // Other Cmd keys belong to the page (the palette, for one), not to the shell.
    return mac ? { kind: "terminal" } : { kind: "page" };
  }
  if (event.ctrlKey && !cmd && !event.altKey && !(mac && event.metaKey) && letter) {
    return { kind: "control", data: String.fromCharCode(letter.charCodeAt(0) - 64) };
  }
  return { kind: "terminal" };
}
