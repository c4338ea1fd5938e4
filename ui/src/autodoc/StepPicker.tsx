import type { DocStep } from "../lib/types";
import { stepKey } from "./names";

export function stepTime(timestamp?: string): string {
  if (!timestamp) return "";
  const moment = new Date(timestamp);
  return Number.isNaN(moment.getTime()) ? "" : moment.toLocaleTimeString();
}

export function outputPreview(output: string): string {
  return output.trim().replace(/\s+/g, " ").slice(0, 160);
}

export interface StepPickerProps {
  steps: DocStep[];
  selected: ReadonlySet<string>;
  onChange: (selected: Set<string>) => void;
}

export function StepPicker({ steps, selected, onChange }: StepPickerProps) {
  const keys = steps.map((step, index) => stepKey(step, index));
  const count = keys.filter((key) => selected.has(key)).length;
  return (
    <div className="rounded-md border border-border" data-testid="step-picker">
      <div className="flex items-center justify-between border-b border-border px-3 py-2 text-xs">
        <span className="font-medium">
          Commands for the Runbook <span className="text-muted-foreground">{`${count}/${steps.length}`}</span>
        </span>
        <button
          type="button"
          className="text-primary disabled:opacity-40"
          disabled={count === steps.length}
          onClick={() => onChange(new Set(keys))}
        >
          Select all
        </button>
      </div>
      <ul className="max-h-56 overflow-y-auto">
        {steps.map((step, index) => {
          const key = keys[index];
          const command = step.command.trim();
          return (
            <li key={key} className="flex gap-2 border-b border-border/50 px-3 py-1.5 text-xs last:border-0">
              <input
                type="checkbox"
                aria-label={command || "(empty command)"}
                checked={selected.has(key)}
                onChange={(event) => {
                  const next = new Set(selected);
                  if (event.target.checked) next.add(key);
                  else next.delete(key);
                  onChange(next);
                }}
              />
              <div className="min-w-0 flex-1">
                <div className="flex justify-between gap-2 font-mono">
                  <span className="truncate">{command || "(empty command)"}</span>
                  <span className="shrink-0 text-muted-foreground">{stepTime(step.timestamp)}</span>
                </div>
                {step.output.trim() !== "" && <div className="truncate text-muted-foreground">{outputPreview(step.output)}</div>}
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
