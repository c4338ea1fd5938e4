import { Gift } from "lucide-react";
import { useMemo } from "react";

import changelog from "../../content/changelog.md?raw";
import { renderMarkdown } from "../../lib/markdown";
import { appVersion } from "../../lib/version";
import { useAppStore } from "../../stores/appStore";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../ui/dialog";

export default function WhatsNewDialog() {
  const open = useAppStore((state) => state.whatsNewOpen);
  const setOpen = useAppStore((state) => state.setWhatsNewOpen);
  const html = useMemo(() => renderMarkdown(changelog), []);
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent className="max-w-2xl" data-testid="whats-new">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Gift className="h-5 w-5 text-primary" />
            What's new in Tessak {appVersion}
          </DialogTitle>
          <DialogDescription>The release notes shipped with this build.</DialogDescription>
        </DialogHeader>
        <div className="markdown-body max-h-[60vh] overflow-y-auto pr-2 scrollbar-thin" dangerouslySetInnerHTML={{ __html: html }} />
      </DialogContent>
    </Dialog>
  );
}
