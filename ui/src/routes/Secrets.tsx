import { Copy, Eye, EyeOff, KeyRound, MoreHorizontal, Plus } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useLocation, useNavigate } from "react-router";

import { EmptyState } from "../components/common/EmptyState";
import { PageContainer, PageHeader } from "../components/common/Page";
import { TagList } from "../components/common/TagList";
import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Card } from "../components/ui/card";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/ui/dropdown";
import { Input } from "../components/ui/input";
import { Tip } from "../components/ui/tooltip";
import { copySecret } from "../infrastructure/clipboard";
import { emptyFilterText, filterSecrets, maskValue } from "../infrastructure/inventory";
import { SecretForm } from "../infrastructure/SecretForm";
import { labelOf, secretCategoryLabels } from "../lib/labels";
import { relativeTime } from "../lib/time";
import type { Secret } from "../lib/types";
import { useAppStore } from "../stores/appStore";

export default function SecretsPage() {
  const secrets = useAppStore((state) => state.secrets);
  const revealByDefault = useAppStore((state) => state.settings.secrets.revealByDefault);
  const location = useLocation();
  const navigate = useNavigate();
  const [filter, setFilter] = useState("");
  // Per secret, the opposite of the default once its button is pressed.
  const [flipped, setFlipped] = useState<Record<string, boolean>>({});
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Secret | null>(null);

  const openNew = useCallback(() => {
    setEditing(null);
    setFormOpen(true);
  }, []);

  const createInState = (location.state as { create?: boolean } | null)?.create === true;
  useEffect(() => {
    if (!createInState) return;
    openNew();
    navigate({ pathname: location.pathname, search: location.search }, { replace: true, state: null });
  }, [createInState, location.key, location.pathname, location.search, navigate, openNew]);

  const shown = filterSecrets(secrets, filter);
  const revealed = (id: string) => (flipped[id] ? !revealByDefault : revealByDefault);

  return (
    <PageContainer>
      <PageHeader
        title="Secrets"
        subtitle={`${secrets.length} encrypted entries`}
        actions={
          <Button onClick={openNew}>
            <Plus />
            New secret
          </Button>
        }
      />
      <Input aria-label="Filter secrets" placeholder="Filter secrets…" value={filter} onChange={(event) => setFilter(event.target.value)} className="max-w-sm" />
      {shown.length === 0 ? (
        filter.trim() !== "" ? (
          <EmptyState icon={KeyRound} title={emptyFilterText("secrets", filter)} />
        ) : (
          <EmptyState icon={KeyRound} title="No secrets yet" description="Store passwords, API keys, and tokens encrypted in your local vault." action={{ label: "New secret", onClick: openNew, icon: Plus }} />
        )
      ) : (
        <Card className="divide-y">
          {shown.map((secret) => {
            const open = revealed(secret.id);
            return (
              <div key={secret.id} data-testid="secret-row" data-secret-id={secret.id} className="flex items-center gap-3 px-4 py-3">
                <div className="min-w-0 flex-1">
                  <div className="flex items-center gap-2">
                    <p className="truncate text-sm font-medium">{secret.name}</p>
                    <Badge variant="secondary">{labelOf(secretCategoryLabels, secret.category)}</Badge>
                  </div>
                  <p data-testid="secret-value" className="mt-1 truncate font-mono text-xs text-muted-foreground">
                    {open ? secret.value : maskValue(secret.value)}
                  </p>
                </div>
                <div className="hidden md:block">
                  <TagList tags={secret.tags} max={2} />
                </div>
                <span className="hidden w-20 text-right text-xs text-muted-foreground lg:block">{relativeTime(secret.updatedAt)}</span>
                <Tip label={open ? "Hide" : "Show"}>
                  <Button variant="ghost" size="icon-sm" aria-label={open ? "Hide" : "Show"} onClick={() => setFlipped((current) => ({ ...current, [secret.id]: !current[secret.id] }))}>
                    {open ? <EyeOff /> : <Eye />}
                  </Button>
                </Tip>
                <Button variant="ghost" size="sm" onClick={() => void copySecret(secret)}>
                  <Copy />
                  Copy
                </Button>
                <DropdownMenu>
                  <DropdownMenuTrigger asChild>
                    <Button variant="ghost" size="icon-sm" aria-label={`Actions for ${secret.name}`}>
                      <MoreHorizontal />
                    </Button>
                  </DropdownMenuTrigger>
                  <DropdownMenuContent align="end" className="min-w-[10rem]">
                    <DropdownMenuItem
                      onSelect={() => {
                        setEditing(secret);
                        setFormOpen(true);
                      }}
                    >
                      Edit
                    </DropdownMenuItem>
                    <DropdownMenuItem
                      destructive
                      onSelect={async () => {
                        const store = useAppStore.getState();
                        if (await store.deleteSecret(secret.id)) store.toast({ title: `${secret.name} deleted`, variant: "success" });
                      }}
                    >
                      Delete
                    </DropdownMenuItem>
                  </DropdownMenuContent>
                </DropdownMenu>
              </div>
            );
          })}
        </Card>
      )}
      <SecretForm open={formOpen} secret={editing} onClose={() => setFormOpen(false)} />
    </PageContainer>
  );
}
