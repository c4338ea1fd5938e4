// New and edited servers. A password goes into the vault as its own secret first; the server
// keeps only the secret's id.
import { Input } from "../components/ui/input";
import { environmentLabels } from "../lib/labels";
import type { AppSettings } from "../lib/settings";
import type { Environment, Server } from "../lib/types";
import { shortId } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { FormField, LabelSelectField, selectClass, textareaClass } from "./FormField";
import { groupIdFor, parseTags, portOrDefault, tagsText } from "./inventory";
import { InventoryFormDialog } from "./InventoryFormDialog";
import { useDraftForm } from "./useDraftForm";

interface Draft {
  name: string;
  environment: Environment;
  host: string;
  port: string;
  username: string;
  authType: Server["authType"];
  keyPath: string;
  password: string;
  description: string;
  tags: string;
  notes: string;
}

export function serverDraft(server: Server | null, defaults: AppSettings["servers"], password = ""): Draft {
  if (!server) {
    return {
      name: "",
      environment: defaults.defaultEnvironment,
      host: "",
      port: String(defaults.defaultPort),
      username: defaults.defaultUsername,
      authType: defaults.defaultAuthType,
      keyPath: defaults.defaultKeyPath,
      password: "",
      description: "",
      tags: tagsText(parseTags(defaults.defaultTags)),
      notes: "",
    };
  }
  return {
    name: server.name,
    environment: server.environment,
    host: server.host,
    port: String(server.port),
    username: server.username,
    authType: server.authType,
    keyPath: server.keyPath ?? "",
    password,
    description: server.description ?? "",
    tags: tagsText(server.tags),
    notes: server.notes ?? "",
  };
}

export function ServerForm({ open, server, onClose }: { open: boolean; server: Server | null; onClose: () => void }) {
  const { draft, set, saving, submit } = useDraftForm<Draft>(open, onClose, server, () => {
    const { secrets, settings } = useAppStore.getState();
    const secret = server?.credentialSecretId ? secrets.find((entry) => entry.id === server.credentialSecretId) : undefined;
    return serverDraft(server, settings.servers, secret?.value ?? "");
  });

  const save = () =>
    submit({
      complete: draft.name.trim() !== "" && draft.host.trim() !== "" && draft.username.trim() !== "",
      requiredText: "Name, Host and Username are required.",
      write: async () => {
        const store = useAppStore.getState();
        const now = new Date().toISOString();
        let credentialSecretId: string | null = draft.authType === "password" ? (server?.credentialSecretId ?? null) : null;
        if (draft.authType === "password" && draft.password.trim() !== "") {
          const id = server?.credentialSecretId || `sec-${shortId()}`;
          const existing = store.secrets.find((entry) => entry.id === id);
          try {
            await store.upsertSecret({
              id,
              name: `${draft.name.trim()} — SSH password`,
              category: "password",
              value: draft.password,
              notes: "",
              tags: [],
              createdAt: existing?.createdAt ?? now,
              updatedAt: now,
            });
          } catch {
            return false; // the store has shown "Save failed"; the form stays open
          }
          credentialSecretId = id;
        }
        const next: Server = {
          ...(server ?? { links: [], linkedSecretIds: [], lastUsedAt: null }),
          id: server?.id ?? `srv-${shortId()}`,
          name: draft.name.trim(),
          environment: draft.environment,
          host: draft.host.trim(),
          port: portOrDefault(draft.port),
          username: draft.username.trim(),
          authType: draft.authType,
          keyPath: draft.keyPath,
          credentialSecretId,
          description: draft.description,
          notes: draft.notes,
          tags: parseTags(draft.tags),
          groupId: groupIdFor(draft.environment, store.groups),
          createdAt: server?.createdAt ?? now,
        };
        return store.upsertServer(next);
      },
      doneTitle: server ? "Server updated" : "Server added",
    });

  return (
    <InventoryFormDialog
      open={open}
      onClose={onClose}
      testId="server-form"
      className="max-w-xl"
      title={server ? "Edit server" : "New server"}
      description="Connection details are stored locally and encrypted."
      saveLabel={server ? "Save changes" : "Add server"}
      saving={saving}
      onSave={save}
    >
      <FormField label="Name">{(id) => <Input id={id} placeholder="prod-db-01" value={draft.name} onChange={(event) => set("name", event.target.value)} />}</FormField>
      <LabelSelectField label="Environment" table={environmentLabels} value={draft.environment} onChange={(value) => set("environment", value)} />
      <FormField label="Host">{(id) => <Input id={id} placeholder="10.0.1.20" value={draft.host} onChange={(event) => set("host", event.target.value)} />}</FormField>
      <FormField label="Port">{(id) => <Input id={id} inputMode="numeric" value={draft.port} onChange={(event) => set("port", event.target.value)} />}</FormField>
      <FormField label="Username">{(id) => <Input id={id} placeholder="ubuntu" value={draft.username} onChange={(event) => set("username", event.target.value)} />}</FormField>
      <FormField label="Authentication">
        {(id) => (
          <select id={id} className={selectClass} value={draft.authType} onChange={(event) => set("authType", event.target.value as Draft["authType"])}>
            <option value="ssh_key">SSH Key</option>
            <option value="password">Password</option>
          </select>
        )}
      </FormField>
      {draft.authType === "ssh_key" ? (
        <FormField label="Private key path" className="col-span-2">
          {(id) => <Input id={id} placeholder="~/.ssh/id_ed25519" value={draft.keyPath} onChange={(event) => set("keyPath", event.target.value)} />}
        </FormField>
      ) : (
        <FormField label="Password" className="col-span-2" note="Stored encrypted in your vault. SSH will still prompt for it on connect.">
          {(id) => <Input id={id} type="password" autoComplete="off" value={draft.password} onChange={(event) => set("password", event.target.value)} />}
        </FormField>
      )}
      <FormField label="Description" className="col-span-2">
        {(id) => <Input id={id} placeholder="Primary PostgreSQL node" value={draft.description} onChange={(event) => set("description", event.target.value)} />}
      </FormField>
      <FormField label="Tags (comma separated)" className="col-span-2">
        {(id) => <Input id={id} placeholder="postgres, database" value={draft.tags} onChange={(event) => set("tags", event.target.value)} />}
      </FormField>
      <FormField label="Notes" className="col-span-2">
        {(id) => <textarea id={id} className={textareaClass} placeholder="Anything worth remembering about this host…" value={draft.notes} onChange={(event) => set("notes", event.target.value)} />}
      </FormField>
    </InventoryFormDialog>
  );
}
