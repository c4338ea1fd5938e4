// Copying a secret value: it leaves the clipboard again after a while. The clipboard is not
// read back by the page, as reading it may ask the user for permission.
import { clearClipboardLater } from "../lib/native";
import type { Secret } from "../lib/types";
import { useAppStore } from "../stores/appStore";

export const clipboardClearMs = 15_000;

async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

// Outside the desktop program the page clears the clipboard itself. The web view refuses
// clipboard writes outside a user gesture; when the timed clear is refused, the next click or
// key press in the window clears it instead.
function clearClipboardFromPage() {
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

// The desktop program clears it at the time, and only while it still holds the secret: what
// the user copied since stays.
async function clearLater(value: string) {
  try {
    await clearClipboardLater(await sha256Hex(value), clipboardClearMs);
  } catch {
    setTimeout(clearClipboardFromPage, clipboardClearMs);
  }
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
  void clearLater(secret.value);
}
