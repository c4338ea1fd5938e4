// Who holds a back-end terminal session id on this page. Ids can come back (the initial tab is
// always "local-0"), so a pane that goes away must neither close the session a newer pane opened
// under the same id, nor let that pane open before its own close has gone through: the back end
// would end the new shell.

export interface PtyLease {
  readonly sessionId: string;
  // Settles once the previous holder's close is done; open the session after it.
  readonly ready: Promise<void>;
}

export interface PtyLeases {
  claim(sessionId: string): PtyLease;
  release(lease: PtyLease, close: () => Promise<unknown>): void;
}

export function makePtyLeases(): PtyLeases {
  const holders = new Map<string, PtyLease>();
  const closing = new Map<string, Promise<void>>();
  return {
    claim(sessionId) {
      const lease: PtyLease = { sessionId, ready: closing.get(sessionId) ?? Promise.resolve() };
      holders.set(sessionId, lease);
      return lease;
    },
    release(lease, close) {
      // A newer holder has the id: opening it replaced this pane's session in the back end.
      if (holders.get(lease.sessionId) !== lease) return;
      holders.delete(lease.sessionId);
      const done = close().then(
        () => undefined,
        () => undefined,
      );
      closing.set(lease.sessionId, done);
      void done.then(() => {
        if (closing.get(lease.sessionId) === done) closing.delete(lease.sessionId);
      });
    },
  };
}

// The page's one table: every pane claims its session here.
export const ptyLeases = makePtyLeases();
