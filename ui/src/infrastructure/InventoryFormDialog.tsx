// The dialog of the server, cluster and secret forms: title and description, the fields in two
// columns, and Cancel beside the save button (held while a save runs).
import type { ReactNode } from "react";

import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../components/ui/dialog";

export function InventoryFormDialog({
  open,
  onClose,
  testId,
  className = "max-w-xl",
  title,
  description,
  saveLabel,
  saving,
  onSave,
  children,
}: {
  open: boolean;
  onClose: () => void;
  testId: string;
  className?: string;
  title: string;
  description: string;
  saveLabel: string;
  saving: boolean;
  onSave: () => void;
  children: ReactNode;
}) {
  return (
    <Dialog open={open} onOpenChange={(shown) => !shown && onClose()}>
      <DialogContent className={className} data-testid={testId}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-3">{children}</div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={saving} onClick={onSave}>
            {saveLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
