// The settings object: changed in the store at once, then saved whole.
import { applySettingsPartial } from "../../lib/settings";
import type { SettingsActions } from "./model";
import type { SliceContext } from "./sliceContext";

export function settingsSlice({ set, get, api, inShell, fail }: SliceContext): SettingsActions {
  return {
    updateSettings: async (partial) => {
      const settings = applySettingsPartial(get().settings, partial);
      set({ settings });
      if (!inShell) return true;
      try {
        await api.saveSettings(settings);
      } catch (error) {
        fail("Save failed", error);
        return false;
      }
      if ("notes" in partial) await get().refreshWorkspaceInfo();
      return true;
    },
  };
}
