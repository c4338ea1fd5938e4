// The "…" menu of a server, cluster or secret: any actions of its own, then Edit and Delete.
import { MoreHorizontal } from "lucide-react";
import type { ReactNode } from "react";

import { Button } from "../components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/ui/dropdown";
import { useAppStore } from "../stores/appStore";

// `onDelete` answers whether the record went; only then is its removal announced.
export function RecordActionsMenu({ name, onEdit, onDelete, children }: { name: string; onEdit: () => void; onDelete: () => Promise<boolean>; children?: ReactNode }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button size="icon-sm" variant="ghost" aria-label={`Actions for ${name}`}>
          <MoreHorizontal />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="min-w-[10rem]">
        {children}
        <DropdownMenuItem onSelect={onEdit}>Edit</DropdownMenuItem>
        <DropdownMenuItem
          destructive
          onSelect={async () => {
            if (await onDelete()) useAppStore.getState().toast({ title: `${name} deleted`, variant: "success" });
          }}
        >
          Delete
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
