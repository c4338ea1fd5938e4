// Escape sequences first, so that a BEL ending an OSC title goes with its sequence; stray BELs
// and carriage returns after that.
const escapeSequences =
  // CSI | OSC (ended by BEL or ESC \) | character-set selection | single-character escapes
  /\x1b\[[0-9;?]*[\x20-\x2f]*[\x40-\x7e]|\x1b\][\s\S]*?(?:\x07|\x1b\\)|\x1b[()][A-Za-z0-9]|\x1b[=>78McDEHNO]/g;

export function stripAnsi(text: string): string {
  return text.replace(escapeSequences, "").replace(/\x07/g, "").replace(/\r/g, "");
}
