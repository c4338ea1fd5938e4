// The page's main store: vault and workspace state, inventory, settings, open and recent
// terminal sessions, palette and toasts. Views read and change state only through it and the
// bridge. It is made of slices (stores/app/), each holding the actions of one concern, over one
// state; makeAppStore takes the bridge, so the actions can be exercised against a fake one.
import { create } from "zustand";

import { apiBridge } from "../lib/api";
import { isDesktopShell } from "../lib/bridge";
import { inventorySlice } from "./app/inventorySlice";
import { initialAppState, type AppStore, type AppStoreOptions } from "./app/model";
import { noticeSlice } from "./app/noticeSlice";
import { sessionSlice } from "./app/sessionSlice";
import { settingsSlice } from "./app/settingsSlice";
import { makeSliceContext } from "./app/sliceContext";
import { vaultSlice } from "./app/vaultSlice";
import { workspaceSlice } from "./app/workspaceSlice";

export {
  fixedGroups,
  initialAppState,
  initialLocalSession,
  maxActivity,
  pruneRecent,
  recentSessionLifetimeMs,
  relayTokenSecretId,
  toastLifetimeMs,
} from "./app/model";
export type { AppActions, AppState, AppStore, AppStoreOptions } from "./app/model";

export function makeAppStore(options: AppStoreOptions) {
  return create<AppStore>()((set, get) => {
    const context = makeSliceContext(set, get, options);
    return {
      ...initialAppState(),
      ...vaultSlice(context),
      ...workspaceSlice(context),
      ...inventorySlice(context),
      ...settingsSlice(context),
      ...sessionSlice(context),
      ...noticeSlice(context),
    };
  });
}

export const useAppStore = makeAppStore({ api: apiBridge, inShell: isDesktopShell });
