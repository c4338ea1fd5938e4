import { ChevronDown, ChevronUp, X } from "lucide-react";
import { useEffect, useRef } from "react";

export interface FindBarProps {
  text: string;
  onTextChange: (text: string) => void;
  onFind: (text: string, backwards: boolean, incremental?: boolean) => void;
  onClose: () => void;
}

export function FindBar({ text, onTextChange, onFind, onClose }: FindBarProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
    if (text) onFind(text, false);
    // Only on opening: the bar takes the focus and finds what the field still holds.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const iconButton = "inline-flex h-6 w-6 items-center justify-center rounded hover:bg-accent";
  return (
    <div
      data-testid="find-bar"
      className="absolute right-3 top-2 z-20 flex items-center gap-1 rounded-md border border-border bg-popover px-2 py-1 shadow-lg"
    >
      <input
        ref={input}
        value={text}
        placeholder="Find"
        className="h-6 w-44 bg-transparent text-xs text-foreground outline-none"
        onChange={(event) => {
          onTextChange(event.target.value);
          onFind(event.target.value, false, true);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            onFind(text, event.shiftKey);
          } else if (event.key === "Escape") {
            event.preventDefault();
            onClose();
          }
        }}
      />
      <button type="button" className={iconButton} aria-label="Previous match (Shift+Enter)" title="Previous match (Shift+Enter)" onClick={() => onFind(text, true)}>
        <ChevronUp className="h-3.5 w-3.5" />
      </button>
      <button type="button" className={iconButton} aria-label="Next match (Enter)" title="Next match (Enter)" onClick={() => onFind(text, false)}>
        <ChevronDown className="h-3.5 w-3.5" />
      </button>
      <button type="button" className={iconButton} aria-label="Close (Esc)" title="Close (Esc)" onClick={onClose}>
        <X className="h-3.5 w-3.5" />
      </button>
    </div>
  );
}
