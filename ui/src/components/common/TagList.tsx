import { Badge } from "../ui/badge";

export function TagList({ tags, max = 4 }: { tags: string[] | null | undefined; max?: number }) {
  if (!tags || tags.length === 0) return null;
  const shown = tags.slice(0, max);
  return (
    <div className="flex flex-wrap gap-1">
      {shown.map((tag, index) => (
        <Badge key={`${index}-${tag}`} variant="outline">
          {tag}
        </Badge>
      ))}
      {tags.length > max && <Badge variant="outline">+{tags.length - max}</Badge>}
    </div>
  );
}
