// The bridge for view tests: every method a mock that answers as the browser preview does
// until a test gives it another answer.
import { vi, type Mock } from "vitest";

import { preview } from "../../src/lib/preview";

const base = preview() as unknown as Record<string, (...args: unknown[]) => unknown>;
const mocks = new Map<string, Mock>();

export const apiBridge = new Proxy({} as Record<string, Mock>, {
  get(_target, name: string) {
    let mock = mocks.get(name);
    if (!mock) {
      mock = vi.fn((...args: unknown[]) => base[name](...args));
      mocks.set(name, mock);
    }
    return mock;
  },
});
