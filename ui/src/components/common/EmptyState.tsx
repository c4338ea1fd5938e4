import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

import { Button } from "../ui/button";

export interface EmptyAction {
  label: string;
  onClick: () => void;
  icon?: LucideIcon;
}

// What stands where a list's rows would be. Its main action is the list's own button, where the
// keyboard goes when the list's last row is deleted.
export function EmptyState({
  icon: Icon,
  title,
  description,
  action,
  secondaryAction,
}: {
  icon: LucideIcon;
  title: string;
  description?: ReactNode;
  action?: EmptyAction;
  secondaryAction?: EmptyAction;
}) {
  return (
    <div className="flex flex-col items-center justify-center gap-3 px-6 py-12 text-center">
      <div className="flex h-12 w-12 items-center justify-center rounded-full bg-muted text-muted-foreground">
        <Icon className="h-6 w-6" />
      </div>
      <h3 className="font-semibold">{title}</h3>
      {description && <p className="max-w-[24rem] text-sm text-muted-foreground">{description}</p>}
      {(action || secondaryAction) && (
        <div className="mt-2 flex items-center gap-2">
          {action && (
            <Button onClick={action.onClick} data-list-own-button="">
              {action.icon && <action.icon />}
              {action.label}
            </Button>
          )}
          {secondaryAction && (
            <Button variant="outline" onClick={secondaryAction.onClick}>
              {secondaryAction.icon && <secondaryAction.icon />}
              {secondaryAction.label}
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
