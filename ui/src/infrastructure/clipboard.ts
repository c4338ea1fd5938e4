// Copying a secret value: it leaves the clipboard again after a while. The clipboard is not
// read back first, as reading it may ask the user for permission.
import type { Secret } from "../lib/types";
import { useAppStore } from "../stores/appStore";

export const clipboardClearMs = 15_000;

export async function copySecret(secret: Pick<Secret, "name" | "value">, withHint = true): Promise<void> {
  const store = useAppStore.getState();
  try {
    await navigator.clipboard.writeText(secret.value);
  } catch (error) {
    store.toast({ title: "Copy failed", description: String(error), variant: "error" });
    return;
  }
  store.toast({ title: `${secret.name} copied`, description: withHint ? "Clears from clipboard shortly." : undefined, variant: "success" });
  setTimeout(() => void navigator.clipboard.writeText("").catch(() => {}), clipboardClearMs);
}
