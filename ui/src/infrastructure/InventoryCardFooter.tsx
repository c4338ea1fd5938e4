// The foot of a server or cluster card: when it was last used, its terminal button and its menu.
import { Terminal } from "lucide-react";
import type { ReactNode } from "react";

import { Button } from "../components/ui/button";
import { relativeTime } from "../lib/time";
import { RecordActionsMenu } from "./RecordActionsMenu";

export function InventoryCardFooter({
  name,
  lastUsedAt,
  actionLabel,
  onAction,
  onEdit,
  onDelete,
  menuItems,
  insideClickableCard = false,
}: {
  name: string;
  lastUsedAt?: string | null;
  actionLabel: string;
  onAction: () => void;
  onEdit: () => void;
  onDelete: () => Promise<boolean>;
  menuItems?: ReactNode;
  // On a card that opens when clicked, the buttons' clicks stop here.
  insideClickableCard?: boolean;
}) {
  return (
    <div className="mt-auto flex items-center justify-between gap-2 border-t pt-3">
      <span className="text-xs text-muted-foreground">{lastUsedAt ? `Used ${relativeTime(lastUsedAt)}` : "Never used"}</span>
      <div className="flex items-center gap-1" onClick={insideClickableCard ? (event) => event.stopPropagation() : undefined}>
        <Button size="sm" variant="outline" onClick={onAction}>
          <Terminal />
          {actionLabel}
        </Button>
        <RecordActionsMenu name={name} onEdit={onEdit} onDelete={onDelete}>
          {menuItems}
        </RecordActionsMenu>
      </div>
    </div>
  );
}
