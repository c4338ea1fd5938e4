import { X } from "lucide-react";
import { useEffect, useRef } from "react";

import { Button } from "../components/ui/button";
import { useFocusTrap } from "../hooks/useFocusTrap";
import { isHiddenBehindScreen } from "../lib/keyboardFocus";

// One image over the whole window. It holds the keyboard until it closes (Escape, "Close" or a
// click beside the image), then gives it back to where it was. Behind the vault's lock its keys
// are the lock screen's: Escape there leaves the image open for after the unlock.
export function ImageViewer({ src, onClose }: { src: string; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useFocusTrap(ref);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && ref.current && !isHiddenBehindScreen(ref.current)) onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div
      ref={ref}
      role="dialog"
      aria-modal="true"
      aria-label="Image full screen"
      data-testid="image-full-screen"
      className="fixed inset-0 z-[150] flex items-center justify-center bg-black/80 p-8"
      onClick={(event) => event.target === event.currentTarget && onClose()}
    >
      <img src={src} alt="" className="max-h-full max-w-full object-contain" />
      <Button className="absolute right-4 top-4" variant="secondary" size="sm" onClick={onClose}>
        <X />
        Close
      </Button>
    </div>
  );
}
