import { cn } from "../lib/utils";

export type PageMode = "notes" | "graph" | "diagram";

const modes: { value: PageMode; label: string }[] = [
  { value: "notes", label: "Notes" },
  { value: "graph", label: "Graph" },
  { value: "diagram", label: "Diagram" },
];

export function ModeSwitch({ mode, onChange }: { mode: PageMode; onChange: (mode: PageMode) => void }) {
  return (
    <div data-testid="notebook-mode-switch" className="flex rounded-md border p-0.5">
      {modes.map(({ value, label }) => (
        <button
          key={value}
          aria-pressed={mode === value}
          className={cn("flex-1 rounded px-2 py-0.5 text-xs", mode === value ? "bg-secondary font-medium" : "text-muted-foreground")}
          onClick={() => onChange(value)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
