// The frame of the servers and clusters tabs: the header with its import and add buttons, the
// filter, and what stands in for the cards when there are none (none at all, or none matching).
import { Download, Plus, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

import { EmptyState } from "../components/common/EmptyState";
import { PageHeader } from "../components/common/Page";
import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { emptyFilterText } from "./inventory";

export interface InventoryTabText {
  noun: "servers" | "clusters";
  importLabel: string;
  addLabel: string;
  noMatchHint?: string;
  emptyTitle: string;
  emptyDescription: string;
  emptyAddLabel: string;
  emptyImportLabel: string;
}

export function InventoryTab({
  switcher,
  subtitle,
  icon,
  text,
  filter,
  onFilterChange,
  onImport,
  onAdd,
  empty,
  children,
}: {
  switcher: ReactNode;
  subtitle: string;
  icon: LucideIcon;
  text: InventoryTabText;
  filter: string;
  onFilterChange: (filter: string) => void;
  onImport: () => void;
  onAdd: () => void;
  empty: boolean;
  children: ReactNode;
}) {
  return (
    <>
      <PageHeader
        title={switcher}
        subtitle={subtitle}
        actions={
          <>
            <Button variant="outline" onClick={onImport}>
              <Download />
              {text.importLabel}
            </Button>
            <Button onClick={onAdd} data-list-own-button="">
              <Plus />
              {text.addLabel}
            </Button>
          </>
        }
      />
      <Input aria-label={`Filter ${text.noun}`} placeholder={`Filter ${text.noun}…`} value={filter} onChange={(event) => onFilterChange(event.target.value)} className="max-w-sm" />
      {empty ? (
        filter.trim() !== "" ? (
          <EmptyState icon={icon} title={emptyFilterText(text.noun, filter)} description={text.noMatchHint} />
        ) : (
          <EmptyState
            icon={icon}
            title={text.emptyTitle}
            description={text.emptyDescription}
            action={{ label: text.emptyAddLabel, onClick: onAdd, icon: Plus }}
            secondaryAction={{ label: text.emptyImportLabel, onClick: onImport, icon: Download }}
          />
        )
      ) : (
        children
      )}
    </>
  );
}
