import { TerminalWorkspace } from "../../terminal/TerminalWorkspace";
import { cn, inertWhen } from "../../lib/utils";

// The terminal workspace's layer: mounted for the whole life of the shell so that sessions and
// scroll-back survive navigation; off /terminal it stays but cannot be seen, reached or clicked.
export function TerminalLayer({ visible }: { visible: boolean }) {
  return (
    <div
      data-testid="terminal-layer"
      aria-hidden={!visible}
      {...inertWhen(!visible)}
      className={cn("absolute inset-0", visible ? "z-10 bg-background" : "pointer-events-none opacity-0")}
    >
      <TerminalWorkspace shown={visible} />
    </div>
  );
}
