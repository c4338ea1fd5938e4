// Copying a secret value: it leaves the clipboard again after a while. The clipboard is not
// read back first, as reading it may ask the user for permission.
import type { Secret } from "../lib/types";
import { useAppStore } from "../stores/appStore";

export const clipboardClearMs = 15_000;

// The web view refuses clipboard writes outside a user gesture; when the timed clear is
// refused, the next click or key press in the window clears it instead.
function clearClipboard() {
  navigator.clipboard.writeText("").catch(() => {
    const onGesture = () => {
      window.removeEventListener("pointerdown", onGesture, true);
      window.removeEventListener("keydown", onGesture, true);
      void navigator.clipboard.writeText("").catch(() => {});
    };
    window.addEventListener("pointerdown", onGesture, true);
    window.addEventListener("keydown", onGesture, true);
  });
}

export async function copySecret(secret: Pick<Secret, "name" | "value">, withHint = true): Promise<void> {
  const store = useAppStore.getState();
  try {
    await navigator.clipboard.writeText(secret.value);
  } catch (error) {
    store.toast({ title: "Copy failed", description: String(error), variant: "error" });
    return;
  }
  store.toast({ title: `${secret.name} copied`, description: withHint ? "Clears from clipboard shortly." : undefined, variant: "success" });
  setTimeout(clearClipboard, clipboardClearMs);
}
