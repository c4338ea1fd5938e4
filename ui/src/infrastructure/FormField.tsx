import { useId, type ReactNode } from "react";

import { cn } from "../lib/utils";

// A labelled field of the inventory forms; the label names the control for assistive tools.
export function FormField({ label, children, className, note }: { label: string; children: (id: string) => ReactNode; className?: string; note?: ReactNode }) {
  const id = useId();
  return (
    <div className={cn("flex flex-col gap-1.5", className)}>
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      {children(id)}
      {note && <p className="text-xs text-muted-foreground">{note}</p>}
    </div>
  );
}

export const selectClass = "h-9 w-full rounded-md border border-input bg-background px-2 text-sm";
export const textareaClass =
  "min-h-[72px] w-full rounded-md border border-input bg-transparent px-3 py-2 text-sm shadow-sm placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring";

// A select over a value-to-label table, in the table's order.
export function LabelSelectField<V extends string>({ label, table, value, onChange }: { label: string; table: Record<string, string>; value: V; onChange: (value: V) => void }) {
  return (
    <FormField label={label}>
      {(id) => (
        <select id={id} className={selectClass} value={value} onChange={(event) => onChange(event.target.value as V)}>
          {Object.entries(table).map(([option, text]) => (
            <option key={option} value={option}>
              {text}
            </option>
          ))}
        </select>
      )}
    </FormField>
  );
}
