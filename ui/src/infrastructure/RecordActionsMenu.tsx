// The "…" menu of a server, cluster or secret: any actions of its own, then Edit and Delete.
import { MoreHorizontal } from "lucide-react";
import { useRef, type ReactNode } from "react";

import { Button } from "../components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/ui/dropdown";
import { keepKeyboardInList } from "../lib/keyboardFocus";
import { useAppStore } from "../stores/appStore";

// `onDelete` answers whether the record went; only then is its removal announced. The record
// goes at once, with the menu's button: the keyboard moves on to the next record's button.
export function RecordActionsMenu({ name, onEdit, onDelete, children }: { name: string; onEdit: () => void; onDelete: () => Promise<boolean>; children?: ReactNode }) {
  const trigger = useRef<HTMLButtonElement>(null);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button ref={trigger} size="icon-sm" variant="ghost" aria-label={`Actions for ${name}`} data-row-control="">
          <MoreHorizontal />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="min-w-[10rem]">
        {children}
        <DropdownMenuItem onSelect={onEdit}>Edit</DropdownMenuItem>
        <DropdownMenuItem
          destructive
          onSelect={async () => {
            keepKeyboardInList(trigger.current);
            if (await onDelete()) useAppStore.getState().toast({ title: `${name} deleted`, variant: "success" });
          }}
        >
          Delete
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
