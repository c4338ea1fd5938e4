import { Plus, Tag, X } from "lucide-react";
import { useState } from "react";

import { readFrontMatterTags, setFrontMatterTags } from "./tags";

export function TagBar({ text, onChange }: { text: string; onChange: (text: string) => void }) {
  const tags = readFrontMatterTags(text);
  const [editing, setEditing] = useState(false);
  const [value, setValue] = useState("");

  const add = () => {
    const tag = value.trim();
    setValue("");
    if (!tag) return;
    const next = setFrontMatterTags(text, [...tags, tag]);
    if (next !== text) onChange(next);
  };

  return (
    <div data-testid="tag-bar" className="flex flex-wrap items-center gap-1.5 border-b px-3 py-1.5">
      <Tag className="h-3.5 w-3.5 text-muted-foreground" />
      {tags.map((tag) => (
        <span key={tag} data-testid="note-tag" className="inline-flex items-center gap-1 rounded-full bg-secondary px-2 py-0.5 text-xs">
          {tag}
          <button
            aria-label={`Remove tag ${tag}`}
            title={`Remove tag ${tag}`}
            className="rounded-full text-muted-foreground hover:text-foreground"
            onClick={() => onChange(setFrontMatterTags(text, tags.filter((other) => other !== tag)))}
          >
            <X className="h-3 w-3" />
          </button>
        </span>
      ))}
      {editing ? (
        <input
          autoFocus
          data-testid="tag-input"
          placeholder="tag"
          spellCheck={false}
          className="h-6 w-28 rounded border border-input bg-transparent px-1.5 text-xs focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
          value={value}
          onChange={(event) => setValue(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" || event.key === ",") {
              event.preventDefault();
              add();
            } else if (event.key === "Escape") {
              setValue("");
              setEditing(false);
            }
          }}
          onBlur={() => {
            add();
            setEditing(false);
          }}
        />
      ) : (
        <button
          className="inline-flex items-center gap-1 rounded px-1.5 py-0.5 text-xs text-muted-foreground hover:bg-accent hover:text-foreground"
          aria-label="Add tag"
          onClick={() => setEditing(true)}
        >
          {tags.length === 0 ? "Add tag" : <Plus className="h-3 w-3" />}
        </button>
      )}
    </div>
  );
}
