import { Copy, Eye, EyeOff, KeyRound, Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { useLocation, useNavigate } from "react-router";

import { EmptyState } from "../components/common/EmptyState";
import { PageContainer, PageHeader } from "../components/common/Page";
import { TagList } from "../components/common/TagList";
import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Card } from "../components/ui/card";
import { Input } from "../components/ui/input";
import { Tip } from "../components/ui/tooltip";
import { copySecret } from "../infrastructure/clipboard";
import { emptyFilterText, filterSecrets, maskValue } from "../infrastructure/inventory";
import { RecordActionsMenu } from "../infrastructure/RecordActionsMenu";
import { SecretForm } from "../infrastructure/SecretForm";
import { useRecordForm } from "../infrastructure/useRecordForm";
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
  const form = useRecordForm<Secret>();
  const { openNew } = form;

  const createInState = (location.state as { create?: boolean } | null)?.create === true;
  useEffect(() => {
    if (!createInState) return;
    openNew();
    navigate({ pathname: location.pathname, search: location.search }, { replace: true, state: null });
  }, [createInState, location.key, location.pathname, location.search, navigate, openNew]);

  const shown = filterSecrets(secrets, filter);
  const revealed = (id: string) => (flipped[id] ? !revealByDefault : revealByDefault);

  return (
    <PageContainer data-row-list="">
      <PageHeader
        title="Secrets"
        subtitle={`${secrets.length} encrypted entries`}
        actions={
          <Button onClick={openNew} data-list-own-button="">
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
                <RecordActionsMenu name={secret.name} onEdit={() => form.openEdit(secret)} onDelete={() => useAppStore.getState().deleteSecret(secret.id)} />
              </div>
            );
          })}
        </Card>
      )}
      <SecretForm open={form.formOpen} secret={form.editing} onClose={form.closeForm} />
    </PageContainer>
  );
}
