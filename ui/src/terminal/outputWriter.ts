// Feeds a session's output into the emulator, one write at a time: output that arrives while
// the emulator is parsing waits, and the next write takes what waited. The emulator parses a
// write whole before the page handles anything else (a key, a paint), and paints between writes,
// so the size of a write is a trade: a large one costs fewer paints per byte (a flood goes
// faster), a small one keeps a Ctrl+C from waiting long. A write holds about `WRITE_BUDGET_MS`
// of parsing at the rate the emulator has lately shown, within `MIN_WRITE_LENGTH` and
// `MAX_WRITE_LENGTH` (a piece longer than that is cut, never between the halves of a character).
// Where the emulator is quick, a write takes what waited, up to all the back end lets be on its
// way; the budget bounds it where parsing is slow (a busy or small machine).
//
// The next write is made from the emulator's "parsed" callback, so it follows in the same turn
// while the emulator's own time slice lasts; past that the emulator yields, and a key pressed
// meanwhile is handled before it goes on.
//
// A piece counts as taken in (the back end reads more of a flooding program only then) once the
// write that carried its end has been parsed. A writer made held keeps everything until it is
// released, so that a remote session's output follows the line that says whether it connected.

export const WRITE_BUDGET_MS = 32;
// Below this a flood on a busy machine pays a paint for too little output.
export const MIN_WRITE_LENGTH = 256 * 1024;
export const MAX_WRITE_LENGTH = 1024 * 1024;
// Writes shorter than this say more about the page's turn-around than about parsing.
const RATE_SAMPLE_MIN_LENGTH = MIN_WRITE_LENGTH / 2;
// The rate is the best of the last few writes: a paint or a delivery that ran between a write and
// its parsing makes that write look slower than the emulator is.
const RATE_SAMPLES = 8;

export type EmulatorWrite = (data: string, parsed: () => void) => void;

export interface OutputWriter {
  // Answers once `data` has been parsed, or once the writer is closed.
  push(data: string): Promise<void>;
  // Lets go of everything still waiting; nothing is written afterwards.
  close(): void;
  // Lets a held writer write: `lead` first, then what waited. Later calls do nothing.
  release(lead?: string): void;
}

interface Piece {
  data: string;
  // Characters of `data` already written.
  offset: number;
  taken: () => void;
}

// The end of a write of at most `length` characters of `data` from `from`, moved one further
// when it would fall between the two halves of a character.
function cutAt(data: string, from: number, length: number) {
  const end = Math.min(data.length, from + length);
  if (end < data.length && end > from) {
    const last = data.charCodeAt(end - 1);
    if (last >= 0xd800 && last <= 0xdbff) return end + 1;
  }
  return end;
}

export function createOutputWriter(
  write: EmulatorWrite,
  // `now`: milliseconds from any fixed origin.
  options: { held?: boolean; now?: () => number } = {},
): OutputWriter {
  const now = options.now ?? (() => performance.now());
  let held = options.held ?? false;
  let waiting: Piece[] = [];
  let writtenTaken: (() => void)[] = [];
  let rates: number[] = [];
  let writing = false;
  let flushQueued = false;
  let closed = false;

  const writeLength = () => {
    if (rates.length === 0) return MIN_WRITE_LENGTH;
    const length = Math.max(...rates) * WRITE_BUDGET_MS;
    return Math.round(Math.min(MAX_WRITE_LENGTH, Math.max(MIN_WRITE_LENGTH, length)));
  };

  const flush = () => {
    flushQueued = false;
    if (writing || closed || held || waiting.length === 0) return;
    const budget = writeLength();
    const parts: string[] = [];
    const taken: (() => void)[] = [];
    let length = 0;
    while (waiting.length > 0 && length < budget) {
      const piece = waiting[0];
      const end = cutAt(piece.data, piece.offset, budget - length);
      parts.push(piece.offset === 0 && end === piece.data.length ? piece.data : piece.data.slice(piece.offset, end));
      length += end - piece.offset;
      if (end === piece.data.length) {
        waiting.shift();
        taken.push(piece.taken);
      } else {
        piece.offset = end;
      }
    }
    const data = parts.length === 1 ? parts[0] : parts.join("");
    writtenTaken = taken;
    writing = true;
    const started = now();
    write(data, () => {
      writing = false;
      if (data.length >= RATE_SAMPLE_MIN_LENGTH) {
        rates.push(data.length / Math.max(now() - started, 1));
        if (rates.length > RATE_SAMPLES) rates = rates.slice(-RATE_SAMPLES);
      }
      const done = writtenTaken;
      writtenTaken = [];
      done.forEach((settle) => settle());
      flush();
    });
  };

  return {
    push(data) {
      if (closed) return Promise.resolve();
      return new Promise<void>((taken) => {
        waiting.push({ data, offset: 0, taken });
        // The events of one delivery are dispatched in one task: gather them all first.
        if (!flushQueued && !writing && !held) {
          flushQueued = true;
          queueMicrotask(flush);
        }
      });
    },
    close() {
      closed = true;
      const taken = [...writtenTaken, ...waiting.map((piece) => piece.taken)];
      writtenTaken = [];
      waiting = [];
      taken.forEach((settle) => settle());
    },
    release(lead) {
      if (!held) return;
      held = false;
      if (closed) return;
      if (lead) waiting.unshift({ data: lead, offset: 0, taken: () => {} });
      flush();
    },
  };
}
