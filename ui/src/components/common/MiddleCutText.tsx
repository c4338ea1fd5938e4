import { splitForMiddleCut } from "../../lib/middleCut";
import { cn } from "../../lib/utils";

// Text that, when it does not fit, shows an ellipsis in its middle and keeps its end.
export function MiddleCutText({ text, className }: { text: string; className?: string }) {
  const { head, tail } = splitForMiddleCut(text);
  return (
    <span className={cn("flex min-w-0 whitespace-nowrap", className)} title={text}>
      <span className="min-w-0 truncate">{head}</span>
      <span className="shrink-0">{tail}</span>
    </span>
  );
}
