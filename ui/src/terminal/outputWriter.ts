// Feeds a session's output into the emulator. Output that arrives while the emulator is still
// parsing the previous write waits and then goes in as one write, so a flood costs one parse
// per batch instead of one per event; but a write holds at most `MAX_WRITE_LENGTH` characters
// (a single longer piece goes alone), because the emulator parses a write whole before the page
// handles the next key, and a Ctrl+C must not wait behind a long parse. A piece counts as taken
// in (the back end reads more of a flooding program only then) once the write that carried it
// has been parsed. A writer made held keeps everything until it is released, so that a remote
// session's output follows the line that says whether it connected.

// The back end joins a session's output into events of at most 128 KiB, and the emulator itself
// parses in slices of this many characters.
export const MAX_WRITE_LENGTH = 128 * 1024;

export type EmulatorWrite = (data: string, parsed: () => void) => void;

export interface OutputWriter {
  // Answers once `data` has been parsed, or once the writer is closed.
  push(data: string): Promise<void>;
  // Lets go of everything still waiting; nothing is written afterwards.
  close(): void;
  // Lets a held writer write: `lead` first, then what waited. Later calls do nothing.
  release(lead?: string): void;
}

export function createOutputWriter(write: EmulatorWrite, options: { held?: boolean } = {}): OutputWriter {
  let held = options.held ?? false;
  let waiting: string[] = [];
  let waitingTaken: (() => void)[] = [];
  let writtenTaken: (() => void)[] = [];
  let writing = false;
  let flushQueued = false;
  let closed = false;

  const flush = () => {
    flushQueued = false;
    if (writing || closed || held || waiting.length === 0) return;
    let count = 1;
    let length = waiting[0].length;
    while (count < waiting.length && length + waiting[count].length <= MAX_WRITE_LENGTH) {
      length += waiting[count].length;
      count += 1;
    }
    const pieces = waiting.splice(0, count);
    const data = count === 1 ? pieces[0] : pieces.join("");
    writtenTaken = waitingTaken.splice(0, count);
    writing = true;
    write(data, () => {
      writing = false;
      const taken = writtenTaken;
      writtenTaken = [];
      taken.forEach((done) => done());
      flush();
    });
  };

  return {
    push(data) {
      if (closed) return Promise.resolve();
      return new Promise<void>((taken) => {
        waiting.push(data);
        waitingTaken.push(taken);
        // The events of one delivery are dispatched in one task: gather them all first.
        if (!flushQueued && !writing && !held) {
          flushQueued = true;
          queueMicrotask(flush);
        }
      });
    },
    close() {
      closed = true;
      const taken = [...writtenTaken, ...waitingTaken];
      writtenTaken = [];
      waitingTaken = [];
      waiting = [];
      taken.forEach((done) => done());
    },
    release(lead) {
      if (!held) return;
      held = false;
      if (closed) return;
      if (lead) {
        waiting.unshift(lead);
        waitingTaken.unshift(() => {});
      }
      flush();
    },
  };
}
