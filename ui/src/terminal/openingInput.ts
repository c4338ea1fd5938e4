// Keys for a pane whose session is still opening. A cluster's shell starts only once kubectl has
// switched its context, which can take seconds, and until then the back end has no session to
// take them: what is typed meanwhile waits, in order, and goes once the open has answered. After
// a failed open, or a cluster shell that came up without its context, nothing that waited is
// sent: it was meant for that cluster, and would run in whatever context happened to be current.
import type { KubeContextFailure } from "../lib/types";

export interface OpeningInput {
  send(data: string): void;
  // The session is open: what waited goes now, and later input at once.
  opened(): void;
  // The open failed: what waited is dropped (true when there was any), and later input goes on
  // as typed.
  failed(): boolean;
}

export function createOpeningInput(write: (data: string) => void): OpeningInput {
  let waiting: string[] | null = [];
  return {
    send(data) {
      if (waiting) waiting.push(data);
      else write(data);
    },
    opened() {
      const held = waiting?.join("") ?? "";
      waiting = null;
      if (held) write(held);
    },
    failed() {
      const dropped = (waiting?.length ?? 0) > 0;
      waiting = null;
      return dropped;
    },
  };
}

// Once an open has answered: what waited goes, unless kubectl could not switch to the cluster's
// context. True when keys were dropped, for the pane to say so.
export function settleOpening(input: OpeningInput, answer: KubeContextFailure | null): boolean {
  if (answer?.contextError) return input.failed();
  input.opened();
  return false;
}
