import * as DialogPrimitive from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { createContext, useContext, useRef, type ComponentProps, type ComponentPropsWithoutRef, type HTMLAttributes } from "react";

import { focusVisibly, initialFocus, restoreFocus, returnPoint } from "../../lib/keyboardFocus";
import { cn } from "../../lib/utils";

// True where the dialogs' part of the page is hidden behind another screen (the shell behind
// the vault's lock): a dialog open there would hold the page's pointer and keyboard, and its
// Escape would act on what the screen hides. Its dialogs are closed meanwhile and come back as
// they were.
export const DialogsSuspended = createContext(false);

export function Dialog({ open, ...props }: ComponentProps<typeof DialogPrimitive.Root>) {
  const suspended = useContext(DialogsSuspended);
  return <DialogPrimitive.Root open={open === undefined ? undefined : open && !suspended} {...props} />;
}

export const DialogClose = DialogPrimitive.Close;

// Every dialog takes the keyboard on opening with its ring shown (on the control marked
// `data-autofocus`, else the first one), and gives it back, on closing, to where it was before it
// opened (from a drop-down menu's item: to the menu's button). It never grows past the window:
// what does not fit scrolls inside it.
export function DialogContent({
  className,
  children,
  closeLabel = "Close",
  onOpenAutoFocus,
  onCloseAutoFocus,
  ...props
}: ComponentPropsWithoutRef<typeof DialogPrimitive.Content> & { closeLabel?: string }) {
  const returnTo = useRef<Element | null>(null);
  return (
    <DialogPrimitive.Portal>
      <DialogPrimitive.Overlay className="fixed inset-0 z-50 bg-black/60 backdrop-blur-sm data-[state=open]:animate-in data-[state=open]:fade-in-0" />
      {/* Centred with `translate`, which the opening animation leaves alone (it plays on
          `transform`), and only faded in: a dialog that slid or zoomed would move its buttons
          away from a click made while it opens. */}
      <DialogPrimitive.Content
        aria-describedby={undefined}
        className={cn(
          "fixed left-1/2 top-1/2 z-50 grid max-h-[calc(100vh-2rem)] w-full max-w-lg grid-cols-[minmax(0,1fr)] gap-4 overflow-y-auto rounded-lg border bg-popover p-6 text-popover-foreground shadow-lg [translate:-50%_-50%] data-[state=open]:animate-in data-[state=open]:fade-in-0",
          className,
        )}
        onOpenAutoFocus={(event) => {
          returnTo.current = returnPoint(document.activeElement);
          onOpenAutoFocus?.(event);
          if (event.defaultPrevented) return;
          event.preventDefault();
          focusVisibly(initialFocus(event.currentTarget as HTMLElement));
        }}
        onCloseAutoFocus={(event) => {
          onCloseAutoFocus?.(event);
          if (event.defaultPrevented) return;
          event.preventDefault();
          restoreFocus(returnTo.current);
        }}
        {...props}
      >
        {children}
        <DialogPrimitive.Close
          aria-label={closeLabel}
          className="absolute right-4 top-4 rounded-sm opacity-70 transition-opacity hover:opacity-100 focus:outline-none focus-visible:opacity-100 focus-visible:ring-2 focus-visible:ring-ring"
        >
          <X className="h-4 w-4" />
        </DialogPrimitive.Close>
      </DialogPrimitive.Content>
    </DialogPrimitive.Portal>
  );
}

export function DialogHeader({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cn("flex flex-col gap-1.5 text-left", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cn("flex justify-end gap-2", className)} {...props} />;
}

export function DialogTitle({ className, ...props }: ComponentPropsWithoutRef<typeof DialogPrimitive.Title>) {
  return <DialogPrimitive.Title className={cn("text-lg font-semibold leading-none", className)} {...props} />;
}

export function DialogDescription({ className, ...props }: ComponentPropsWithoutRef<typeof DialogPrimitive.Description>) {
  return <DialogPrimitive.Description className={cn("text-sm text-muted-foreground", className)} {...props} />;
}
