// The control kinds of the settings page: a labelled row, switch, select, text, number and a
// combo field (a text field with a list of suggestions), each also as a row.
import { Check, ChevronDown } from "lucide-react";
import { useEffect, useId, useRef, useState, type ReactNode } from "react";

import { Input } from "../components/ui/input";
import { Switch } from "../components/ui/switch";
import { cn } from "../lib/utils";
import { numberOrFallback } from "./fields";
import type { Suggestion } from "./providers";

export function SettingRow({ label, hint, htmlFor, children }: { label: ReactNode; hint?: ReactNode; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-3 border-b border-border/60 py-4 last:border-b-0 sm:flex-row sm:items-center sm:justify-between">
      <div className="min-w-0 sm:max-w-[55%]">
        <label htmlFor={htmlFor} className="text-sm font-medium">
          {label}
        </label>
        {hint && <p className="mt-1 text-xs text-muted-foreground">{hint}</p>}
      </div>
      <div className="flex min-w-0 items-center gap-2 sm:w-[45%] sm:justify-end">{children}</div>
    </div>
  );
}

export function SwitchRow({ label, hint, value, onChange }: { label: string; hint?: string; value: boolean; onChange: (value: boolean) => void }) {
  const id = useId();
  return (
    <SettingRow label={label} hint={hint} htmlFor={id}>
      <Switch id={id} aria-label={label} checked={value} onCheckedChange={onChange} />
    </SettingRow>
  );
}

export interface Option<V extends string = string> {
  value: V;
  label: string;
}

// The options of a value-to-label table, in its order.
export const optionsOf = <V extends string>(table: Record<V, string>): Option<V>[] =>
  (Object.entries(table) as [V, string][]).map(([value, label]) => ({ value, label }));

// The value chosen is always one of the options'.
export function Select<V extends string>({ value, options, onChange, label, disabled, className }: { value: V; options: Option<V>[]; onChange: (value: V) => void; label: string; disabled?: boolean; className?: string }) {
  return (
    <select
      aria-label={label}
      value={value}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value as V)}
      className={cn("h-9 w-full rounded-md border border-input bg-background px-2 text-sm disabled:opacity-50", className)}
    >
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

export function SelectRow<V extends string>({ label, hint, value, options, onChange }: { label: string; hint?: string; value: V; options: Option<V>[]; onChange: (value: V) => void }) {
  return (
    <SettingRow label={label} hint={hint}>
      <Select label={label} value={value} options={options} onChange={onChange} />
    </SettingRow>
  );
}

export function TextRow({ label, hint, value, placeholder, ariaLabel, onChange }: { label: string; hint?: string; value: string; placeholder?: string; ariaLabel?: string; onChange: (value: string) => void }) {
  return (
    <SettingRow label={label} hint={hint}>
      <Input aria-label={ariaLabel ?? label} value={value} placeholder={placeholder} onChange={(event) => onChange(event.target.value)} />
    </SettingRow>
  );
}

// A number field keeps what is typed, and stores the number it stands for (the fallback for
// anything that is not one); a stored value changed elsewhere replaces the text.
export function useNumberText(value: number, onChange: (value: number) => void, fallback: number, zeroAllowed = false) {
  const [text, setText] = useState(String(value));
  useEffect(() => {
    setText((current) => (numberOrFallback(current, fallback, zeroAllowed) === value ? current : String(value)));
  }, [value, fallback, zeroAllowed]);
  const change = (next: string) => {
    setText(next);
    onChange(numberOrFallback(next, fallback, zeroAllowed));
  };
  return [text, change] as const;
}

export function NumberRow({ label, hint, value, fallback, onChange }: { label: string; hint?: string; value: number; fallback: number; onChange: (value: number) => void }) {
  const [text, change] = useNumberText(value, onChange, fallback);
  return (
    <SettingRow label={label} hint={hint}>
      <Input aria-label={label} inputMode="numeric" value={text} onChange={(event) => change(event.target.value)} />
    </SettingRow>
  );
}

export function ComboField({
  value,
  onChange,
  suggestions,
  label,
  placeholder,
  unit,
  inputMode,
}: {
  value: string;
  onChange: (value: string) => void;
  suggestions: Suggestion[];
  label: string;
  placeholder?: string;
  unit?: string;
  inputMode?: "numeric" | "text";
}) {
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(-1);
  const box = useRef<HTMLDivElement>(null);
  const listId = useId();

  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);

  const take = (suggestion: Suggestion) => {
    onChange(suggestion.value);
    setOpen(false);
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      setOpen(true);
      setHighlight((index) => Math.min(suggestions.length - 1, index + 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setOpen(true);
      setHighlight((index) => Math.max(0, index - 1));
    } else if (event.key === "Enter" && open && highlight >= 0 && suggestions[highlight]) {
      event.preventDefault();
      take(suggestions[highlight]);
    } else if (event.key === "Escape") {
      setOpen(false);
    }
  };

  return (
    <div ref={box} className="relative w-full">
      <div className="relative">
        <Input
          aria-label={label}
          role="combobox"
          aria-expanded={open}
          aria-controls={listId}
          inputMode={inputMode}
          value={value}
          placeholder={placeholder}
          onFocus={() => setOpen(true)}
          onChange={(event) => {
            onChange(event.target.value);
            setOpen(true);
          }}
          onKeyDown={onKeyDown}
          className={cn("pr-9", unit && "pr-16")}
        />
        {unit && <span className="pointer-events-none absolute right-9 top-1/2 -translate-y-1/2 text-xs text-muted-foreground">{unit}</span>}
        <button
          type="button"
          aria-label="Toggle options"
          tabIndex={-1}
          onClick={() => setOpen((shown) => !shown)}
          className="absolute right-1 top-1/2 flex h-7 w-7 -translate-y-1/2 items-center justify-center rounded text-muted-foreground hover:bg-accent"
        >
          <ChevronDown className="h-4 w-4" />
        </button>
      </div>
      {open && suggestions.length > 0 && (
        <ul id={listId} role="listbox" className="absolute z-40 mt-1 max-h-64 w-full overflow-y-auto rounded-md border bg-popover p-1 text-sm shadow-md">
          {suggestions.map((suggestion, index) => (
            <li
              key={suggestion.value}
              role="option"
              aria-selected={suggestion.value === value}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => take(suggestion)}
              onMouseEnter={() => setHighlight(index)}
              className={cn("flex cursor-default items-center gap-2 rounded-sm px-2 py-1.5", index === highlight && "bg-accent")}
            >
              <Check className={cn("h-3.5 w-3.5 shrink-0", suggestion.value === value ? "opacity-100" : "opacity-0")} />
              <span className="truncate">{suggestion.label ?? suggestion.value}</span>
              {suggestion.hint && <span className="ml-auto truncate text-xs text-muted-foreground">{suggestion.hint}</span>}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function ComboRow({ label, hint, value, suggestions, unit, inputMode, onChange }: { label: string; hint?: string; value: string; suggestions: Suggestion[]; unit?: string; inputMode?: "numeric"; onChange: (value: string) => void }) {
  return (
    <SettingRow label={label} hint={hint}>
      <ComboField label={label} value={value} onChange={onChange} suggestions={suggestions} unit={unit} inputMode={inputMode} />
    </SettingRow>
  );
}

export function NumberComboRow({ label, hint, value, fallback, zeroAllowed, suggestions, unit, onChange }: { label: string; hint?: string; value: number; fallback: number; zeroAllowed?: boolean; suggestions: Suggestion[]; unit: string; onChange: (value: number) => void }) {
  const [text, change] = useNumberText(value, onChange, fallback, zeroAllowed);
  return <ComboRow label={label} hint={hint} value={text} suggestions={suggestions} unit={unit} inputMode="numeric" onChange={change} />;
}
