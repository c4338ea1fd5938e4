// Keys for a pane whose session is still opening. A cluster's shell starts only once kubectl has
// switched its context, which can take seconds, and until then the back end has no session to
// take them: what is typed meanwhile waits, in order, and goes once the open has answered. After
// a failed open, nothing that waited is sent.

export interface OpeningInput {
  send(data: string): void;
  // The session is open: what waited goes now, and later input at once.
  opened(): void;
  // The open failed: what waited is dropped, and later input goes on as typed.
  failed(): void;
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
      waiting = null;
    },
  };
}
