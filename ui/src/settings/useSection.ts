import type { AppSettings } from "../lib/settings";
import { useAppStore } from "../stores/appStore";

// One section of the settings object: its values, a partial update, and, for a row, one field's
// value with the setter that stores it.
export function useSection<K extends keyof AppSettings>(key: K) {
  const values = useAppStore((state) => state.settings[key]);
  const update = (partial: Partial<AppSettings[K]>) => void useAppStore.getState().updateSettings({ [key]: partial });
  const field = <F extends keyof AppSettings[K]>(name: F) => ({
    value: values[name],
    onChange: (value: AppSettings[K][F]) => update({ [name]: value } as unknown as Partial<AppSettings[K]>),
  });
  return { values, update, field };
}
