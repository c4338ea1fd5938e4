import { useState } from "react";

import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../components/ui/dialog";
import type { WorkspaceSummary } from "../lib/types";

// Mounted each time it opens, so that the first target is preselected afresh.
export function ShareDialog({
  targets,
  onClose,
  onShare,
}: {
  targets: WorkspaceSummary[];
  onClose: () => void;
  onShare: (targetId: string) => Promise<boolean>;
}) {
  const [chosen, setChosen] = useState(targets[0]?.id ?? "");
  const [busy, setBusy] = useState(false);
  return (
    <Dialog open onOpenChange={(next) => !next && onClose()}>
      <DialogContent data-testid="share-dialog">
        <DialogHeader>
          <DialogTitle>Share runbook to workspace</DialogTitle>
          <DialogDescription>Copy this Markdown runbook into the selected workspace's Runbooks folder.</DialogDescription>
        </DialogHeader>
        {targets.length === 0 ? (
          <p className="text-sm text-muted-foreground">Open or create another workspace first.</p>
        ) : (
          <select
            data-testid="share-target"
            aria-label="Select workspace"
            className="h-9 rounded-md border border-input bg-transparent px-2 text-sm"
            value={chosen}
            onChange={(event) => setChosen(event.target.value)}
          >
            <option value="" disabled>
              Select workspace
            </option>
            {targets.map((workspace) => (
              <option key={workspace.id} value={workspace.id}>
                {workspace.name}
              </option>
            ))}
          </select>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button
            disabled={!chosen || busy}
            onClick={async () => {
              setBusy(true);
              const shared = await onShare(chosen);
              setBusy(false);
              if (shared) onClose();
            }}
          >
            Share runbook
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
