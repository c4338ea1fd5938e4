// What every slice of the main store works with: the store's own set and get, the bridge, and
// the two ways an action reports its outcome to the user.
import type { StoreApi } from "zustand";

import { errorText } from "../../lib/describeError";
import type { Toast } from "../../lib/types";
import type { AppStore, AppStoreOptions } from "./model";

export interface SliceContext extends AppStoreOptions {
  set: StoreApi<AppStore>["setState"];
  get: StoreApi<AppStore>["getState"];
  fail(title: string, error: unknown): void;
  succeed(title: string, description?: string, variant?: Toast["variant"]): void;
}

export function makeSliceContext(
  set: StoreApi<AppStore>["setState"],
  get: StoreApi<AppStore>["getState"],
  options: AppStoreOptions,
): SliceContext {
  return {
    ...options,
    set,
    get,
    fail: (title, error) => get().toast({ title, description: errorText(error), variant: "error" }),
    succeed: (title, description, variant = "success") => get().toast({ title, description, variant }),
  };
}
