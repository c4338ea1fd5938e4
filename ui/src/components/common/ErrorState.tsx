import { AlertTriangle } from "lucide-react";

import { Button } from "../ui/button";

export function ErrorState({
  title = "Something went wrong",
  message,
  hint,
  onRetry,
  retryLabel = "Try again",
}: {
  title?: string;
  message?: string;
  hint?: string;
  onRetry?: () => void;
  retryLabel?: string;
}) {
  return (
    <div role="alert" className="flex flex-col items-center justify-center gap-3 px-6 py-16 text-center">
      <AlertTriangle className="h-8 w-8 text-destructive" />
      <h2 className="text-lg font-semibold">{title}</h2>
      {message && <p className="max-w-lg font-mono text-sm text-muted-foreground">{message}</p>}
      {hint && <p className="max-w-lg text-sm text-muted-foreground">{hint}</p>}
      {onRetry && (
        <Button variant="outline" onClick={onRetry}>
          {retryLabel}
        </Button>
      )}
    </div>
  );
}
