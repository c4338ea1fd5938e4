import { Copy, ExternalLink, Terminal } from "lucide-react";

import { HostStatusDot } from "../components/common/HostStatusDot";
import { TagList } from "../components/common/TagList";
import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../components/ui/dialog";
import { useCloseOnLock } from "../hooks/useCloseOnLock";
import { environmentBadge, labelOf, environmentLabels } from "../lib/labels";
import type { Server } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { copySecret } from "./clipboard";

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <p className="text-xs text-muted-foreground">{label}</p>
      <p className="break-all font-mono text-sm">{value}</p>
    </div>
  );
}

export function ServerDetail({ server, onClose, onConnect }: { server: Server | null; onClose: () => void; onConnect: (server: Server) => void }) {
  const secrets = useAppStore((state) => state.secrets);
  const showStatus = useAppStore((state) => state.settings.servers.showHostStatus);
  useCloseOnLock(server !== null, onClose);
  if (!server) return null;
  const linked = (server.linkedSecretIds ?? []).map((id) => secrets.find((secret) => secret.id === id)).filter((secret) => secret !== undefined);
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        data-testid="server-detail"
        // The first control is the status dot; focusing it would open its tooltip, which would
        // then take the first Escape meant for the dialog.
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          (event.currentTarget as HTMLElement).focus();
        }}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            {showStatus && <HostStatusDot host={server.host} port={server.port} />}
            {server.name}
            <Badge variant={environmentBadge[server.environment] ?? "secondary"}>{labelOf(environmentLabels, server.environment)}</Badge>
          </DialogTitle>
        </DialogHeader>
        {server.description && <p className="text-sm text-muted-foreground">{server.description}</p>}
        <Button
          className="w-full"
          onClick={() => {
            onConnect(server);
            onClose();
          }}
        >
          <Terminal />
          Connect via SSH
        </Button>
        <div className="grid grid-cols-2 gap-3">
          <Fact label="Host" value={`${server.host}:${server.port}`} />
          <Fact label="Username" value={server.username} />
          <Fact label="Auth" value={server.authType === "password" ? "Password" : "SSH Key"} />
          {server.keyPath && <Fact label="Key" value={server.keyPath} />}
        </div>
        {linked.length > 0 && (
          <div>
            <p className="mb-1 text-xs text-muted-foreground">Secrets</p>
            {linked.map((secret) => (
              <div key={secret.id} className="flex items-center justify-between text-sm">
                <span>{secret.name}</span>
                <Button variant="ghost" size="icon-sm" aria-label={`Copy ${secret.name}`} onClick={() => void copySecret(secret, false)}>
                  <Copy />
                </Button>
              </div>
            ))}
          </div>
        )}
        {(server.links ?? []).length > 0 && (
          <div>
            <p className="mb-1 text-xs text-muted-foreground">Links</p>
            {(server.links ?? []).map((link) => (
              <a key={link.url} href={link.url} target="_blank" rel="noopener noreferrer" className="flex items-center gap-1 text-sm text-primary hover:underline">
                <ExternalLink className="h-3.5 w-3.5" />
                {link.label}
              </a>
            ))}
          </div>
        )}
        <TagList tags={server.tags} max={8} />
        {server.notes && (
          <div>
            <p className="mb-1 text-xs text-muted-foreground">Notes</p>
            <p className="whitespace-pre-wrap text-sm">{server.notes}</p>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
