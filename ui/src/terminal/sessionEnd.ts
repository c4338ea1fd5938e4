// Tells a pane when its own back-end session has ended. Ids can come back (the initial tab is
// always "local-0"), and the reader of an older session under the same id tells its exit late,
// even after the newer session has opened. The back end drops a session before telling its
// exit, so an exit is the pane's own only when no session is found under the id any more; an
// exit that arrives before the pane's open has answered waits for that answer.

export interface SessionEndWatch<T> {
  // The pane's open command has answered.
  opened(): void;
  // A "pty://exit" for the pane's id, with what the pane wants to know of that moment.
  exited(detail: T): void;
}

export function watchSessionEnd<T>(stillOpen: () => Promise<boolean>, onEnded: (detail: T) => void): SessionEndWatch<T> {
  let isOpen = false;
  let ended = false;
  let waiting: { detail: T } | null = null;
  const check = (detail: T) => {
    void stillOpen().then((open) => {
      if (open || ended) return;
      ended = true;
      onEnded(detail);
    });
  };
  return {
    opened() {
      isOpen = true;
      if (waiting) check(waiting.detail);
      waiting = null;
    },
    exited(detail) {
      if (ended) return;
      if (isOpen) check(detail);
      else waiting = { detail };
    },
  };
}
