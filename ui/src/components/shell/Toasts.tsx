import { CheckCircle2, Info, X, XCircle } from "lucide-react";
import { useLayoutEffect, useRef } from "react";

import { cn } from "../../lib/utils";
import { useAppStore } from "../../stores/appStore";
import { toastStackBottom } from "./toastPlacement";

const icons = { success: CheckCircle2, error: XCircle, default: Info };

// Controls that a toast must not cover carry this attribute; hidden ones (the terminal layer off
// its page is inert) do not count.
const keepClearSelector = "[data-toast-clear]";

function keepClearBoxes() {
  return [...document.querySelectorAll<HTMLElement>(keepClearSelector)]
    .filter((element) => !element.closest("[inert], [aria-hidden=true]"))
    .map((element) => element.getBoundingClientRect());
}

// Places the stack while toasts are shown: now, once the frame that shows them has been laid out
// (the failure's own error line may arrive in it), and on every resize.
function useStackPlacement(count: number) {
  const stack = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (count === 0) return;
    const place = () => {
      if (stack.current) stack.current.style.bottom = `${toastStackBottom(keepClearBoxes(), { width: window.innerWidth, height: window.innerHeight })}px`;
    };
    place();
    const frame = window.requestAnimationFrame(place);
    window.addEventListener("resize", place);
    return () => {
      window.cancelAnimationFrame(frame);
      window.removeEventListener("resize", place);
    };
  }, [count]);
  return stack;
}

export function Toasts() {
  const toasts = useAppStore((state) => state.toasts);
  const dismiss = useAppStore((state) => state.dismissToast);
  const stack = useStackPlacement(toasts.length);
  return (
    <div ref={stack} className="pointer-events-none fixed bottom-4 right-4 z-[100] flex w-[320px] flex-col gap-2" aria-live="polite">
      {toasts.map((toast) => {
        const Icon = icons[toast.variant];
        return (
          <div
            key={toast.id}
            role="status"
            data-variant={toast.variant}
            className={cn(
              "pointer-events-auto flex items-start gap-3 rounded-lg border bg-popover p-3 text-popover-foreground shadow-lg animate-fade-in",
              toast.variant === "error" && "border-destructive/50",
            )}
          >
            <Icon
              className={cn(
                "mt-0.5 h-4 w-4 shrink-0",
                toast.variant === "success" && "text-success",
                toast.variant === "error" && "text-destructive",
                toast.variant === "default" && "text-primary",
              )}
            />
            <div className="min-w-0 flex-1">
              <p className="toast-title text-sm font-medium">{toast.title}</p>
              {toast.description && <p className="toast-description mt-0.5 break-words text-xs text-muted-foreground">{toast.description}</p>}
            </div>
            <button aria-label="Close" className="text-muted-foreground hover:text-foreground" onClick={() => dismiss(toast.id)}>
              <X className="h-3.5 w-3.5" />
            </button>
          </div>
        );
      })}
    </div>
  );
}
