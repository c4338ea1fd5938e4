// What sits over the views: the command palette, the changelog dialog and toasts.
import { shortId } from "../../lib/utils";
import { toastLifetimeMs, type NoticeActions } from "./model";
import type { SliceContext } from "./sliceContext";

export function noticeSlice({ set, get }: SliceContext): NoticeActions {
  return {
    setPaletteOpen: (open) => {
      // While locked there is nothing to search and no secret may be copied.
      if (open && get().locked) return;
      set({ paletteOpen: open });
    },
    setWhatsNewOpen: (open) => set({ whatsNewOpen: open }),

    toast: (toast) => {
      const id = shortId();
      set({ toasts: [...get().toasts, { variant: "default", ...toast, id }] });
      setTimeout(() => get().dismissToast(id), toastLifetimeMs);
    },
    dismissToast: (id) => set({ toasts: get().toasts.filter((toast) => toast.id !== id) }),
  };
}
