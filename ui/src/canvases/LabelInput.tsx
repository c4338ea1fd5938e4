import type { InputHTMLAttributes } from "react";

// A label typed in place: Enter or leaving the field keeps it, Escape drops the change.
export function LabelInput({
  value,
  onCommit,
  onCancel,
  ...props
}: Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "defaultValue" | "onKeyDown" | "onBlur"> & { value: string; onCommit: (text: string) => void; onCancel: () => void }) {
  return (
    <input
      autoFocus
      defaultValue={value}
      {...props}
      onKeyDown={(event) => {
        if (event.key === "Enter") onCommit(event.currentTarget.value);
        else if (event.key === "Escape") onCancel();
      }}
      onBlur={(event) => onCommit(event.currentTarget.value)}
    />
  );
}
