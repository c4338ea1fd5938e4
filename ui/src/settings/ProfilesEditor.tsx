// The AI model profiles: the list with the default star, and the editor of the selected one
// with provider detection, model discovery and its encrypted API key.
import { ExternalLink, Loader2, Plus, RefreshCw, Star, Trash2 } from "lucide-react";
import { useState } from "react";

import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { apiBridge } from "../lib/api";
import { isProfileConfigured, profileSecretId } from "../lib/profiles";
import type { ModelProfile, ProviderKind } from "../lib/settings";
import { cn, shortId } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { ComboField, Select, SettingRow } from "./controls";
import { baseUrlForProvider, detectProvider, modelSuggestions, nvidiaCatalogUrl, providerLabel, providerOptions } from "./providers";
import { useModelDiscovery } from "./useModelDiscovery";

export const newProfile = (): ModelProfile => ({
  id: `mp-${shortId()}`,
  name: "New profile",
  provider: "openai_compatible",
  model: "",
  baseUrl: "",
  secretId: "",
});

export const profileTitle = (profile: ModelProfile) => profile.name || profile.model || "Untitled";

function updateProfile(id: string, change: Partial<ModelProfile>) {
  const store = useAppStore.getState();
  const profiles = store.settings.autoDoc.profiles.map((profile) => (profile.id === id ? { ...profile, ...change } : profile));
  return store.updateSettings({ autoDoc: { profiles } });
}

export function ProfilesEditor() {
  const autoDoc = useAppStore((state) => state.settings.autoDoc);
  const secrets = useAppStore((state) => state.secrets);
  const [selectedId, setSelectedId] = useState(autoDoc.activeProfileId);
  const [typedKey, setTypedKey] = useState("");
  const [refresh, setRefresh] = useState(0);
  const profiles = autoDoc.profiles;
  const selected = profiles.find((profile) => profile.id === selectedId) ?? profiles[0];
  const discovery = useModelDiscovery(selected, typedKey, refresh);
  const ownDiscovery = discovery && selected && discovery.profileId === selected.id ? discovery : null;

  const select = (id: string) => {
    setSelectedId(id);
    setTypedKey("");
  };

  const add = () => {
    const profile = newProfile();
    void useAppStore.getState().updateSettings({ autoDoc: { profiles: [...profiles, profile] } });
    select(profile.id);
  };

  const remove = async (profile: ModelProfile) => {
    const store = useAppStore.getState();
    if (store.settings.autoDoc.profiles.length <= 1) return;
    if (profile.secretId) await store.deleteSecret(profile.secretId);
    const current = useAppStore.getState().settings.autoDoc;
    const remaining = current.profiles.filter((entry) => entry.id !== profile.id);
    const activeProfileId = current.activeProfileId === profile.id ? (remaining[0]?.id ?? "") : current.activeProfileId;
    await useAppStore.getState().updateSettings({ autoDoc: { profiles: remaining, activeProfileId } });
    if (selected?.id === profile.id) select(activeProfileId);
  };

  return (
    <div className="flex flex-col gap-4 py-4">
      <div className="flex items-start justify-between gap-3">
        <div>
          <p className="text-sm font-medium">Model profiles</p>
          <p className="mt-1 text-xs text-muted-foreground">
            Each profile keeps its own encrypted API key. The starred one is the default; pick another on the fly from the terminal assistant or the Runbook generator.
          </p>
        </div>
        <Button variant="outline" size="sm" onClick={add}>
          <Plus />
          Add profile
        </Button>
      </div>
      <div className="flex flex-col gap-2">
        {profiles.map((profile) => {
          const isDefault = profile.id === autoDoc.activeProfileId;
          return (
            <div
              key={profile.id}
              data-testid="profile-row"
              data-profile-id={profile.id}
              onClick={() => select(profile.id)}
              className={cn("flex cursor-pointer items-center gap-3 rounded-md border p-3", selected?.id === profile.id && "border-primary ring-1 ring-primary")}
            >
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">{profileTitle(profile)}</p>
                <p className="truncate text-xs text-muted-foreground">
                  {providerLabel(profile.provider)}
                  {profile.model && ` · ${profile.model}`}
                  {!isProfileConfigured(profile) && " · not configured"}
                </p>
              </div>
              <Button
                variant="ghost"
                size="icon-sm"
                aria-label={isDefault ? "Default profile" : "Set as default"}
                title={isDefault ? "Default profile" : "Set as default"}
                onClick={(event) => {
                  event.stopPropagation();
                  void useAppStore.getState().updateSettings({ autoDoc: { activeProfileId: profile.id } });
                }}
              >
                <Star className={cn(isDefault && "fill-warning text-warning")} />
              </Button>
              <Button
                variant="ghost"
                size="icon-sm"
                aria-label="Delete profile"
                title="Delete profile"
                disabled={profiles.length <= 1}
                onClick={(event) => {
                  event.stopPropagation();
                  void remove(profile);
                }}
              >
                <Trash2 />
              </Button>
            </div>
          );
        })}
      </div>
      {selected && (
        <ProfileForm
          key={selected.id}
          profile={selected}
          discovery={ownDiscovery}
          keySaved={secrets.some((secret) => secret.id === (selected.secretId || profileSecretId(selected.id)))}
          typedKey={typedKey}
          onTypedKey={setTypedKey}
          onRefresh={() => setRefresh((count) => count + 1)}
        />
      )}
    </div>
  );
}

function ProfileForm({
  profile,
  discovery,
  keySaved,
  typedKey,
  onTypedKey,
  onRefresh,
}: {
  profile: ModelProfile;
  discovery: ReturnType<typeof useModelDiscovery>;
  keySaved: boolean;
  typedKey: string;
  onTypedKey: (key: string) => void;
  onRefresh: () => void;
}) {
  const nim = profile.provider === "nvidia_nim";
  const detected = detectProvider(profile.baseUrl);
  const discovered = discovery && discovery.models.length > 0 ? discovery.models : null;
  const suggestions = discovered ? discovered.map((value) => ({ value })) : modelSuggestions[profile.provider] ?? [];

  const modelHint = nim
    ? "Pick a preview chat model or paste its full publisher/model id."
    : discovered
      ? `${discovered.length} models loaded from the provider.`
      : "Enter the base URL and API key to load models, or type an id.";

  const saveKey = async () => {
    const key = typedKey.trim();
    if (!key) return;
    const store = useAppStore.getState();
    const id = profile.secretId || profileSecretId(profile.id);
    const existing = store.secrets.find((secret) => secret.id === id);
    const now = new Date().toISOString();
    try {
      await store.upsertSecret({
        id,
        name: `API key · ${profile.name || profile.model || "model"}`,
        category: "api_key",
        value: key,
        notes: "",
        tags: [],
        createdAt: existing?.createdAt ?? now,
        updatedAt: now,
      });
    } catch {
      return; // the store has shown "Save failed"; the profile stays as it was
    }
    if (profile.secretId !== id && !(await updateProfile(profile.id, { secretId: id }))) return;
    onTypedKey("");
    store.toast({ title: "API key saved", description: `Stored encrypted for ${profile.name || profile.model || "this profile"}.`, variant: "success" });
  };

  return (
    <div data-testid="profile-editor" className="rounded-md border px-4">
      <SettingRow label="Name" hint="A label to recognize this profile.">
        <Input aria-label="Profile name" placeholder="e.g. Opus (work)" value={profile.name} onChange={(event) => void updateProfile(profile.id, { name: event.target.value })} />
      </SettingRow>
      <SettingRow
        label="Base URL"
        hint={
          <>
            The provider and its available models are detected automatically.
            {discovery?.error && !discovery.loading && <span className="mt-1 block text-destructive">Could not load models. Check the URL and API key.</span>}
          </>
        }
      >
        <Input
          aria-label="Base URL"
          placeholder="https://api.example.com/v1"
          value={profile.baseUrl}
          onChange={(event) => {
            const baseUrl = event.target.value;
            const provider = detectProvider(baseUrl);
            void updateProfile(profile.id, provider ? { baseUrl, provider } : { baseUrl });
          }}
        />
        <Button variant="outline" size="sm" disabled={!detected || discovery?.loading === true} onClick={onRefresh}>
          {discovery?.loading ? <Loader2 className="animate-spin" /> : <RefreshCw />}
          Refresh models
        </Button>
      </SettingRow>
      <SettingRow label="AI provider" hint="Detected from the base URL; you can still override it.">
        <Select
          label="AI provider"
          value={profile.provider}
          options={providerOptions}
          onChange={(value) => {
            const provider = value as ProviderKind;
            void updateProfile(profile.id, { provider, baseUrl: baseUrlForProvider(provider, profile) });
          }}
        />
      </SettingRow>
      <SettingRow label="Model" hint={modelHint}>
        <ComboField
          label="Model"
          value={profile.model}
          placeholder={nim ? "e.g. nvidia/nemotron-3-super-120b-a12b" : "e.g. claude-opus-4-8, gpt-4o, llama3.1"}
          suggestions={suggestions}
          onChange={(model) => void updateProfile(profile.id, { model })}
        />
      </SettingRow>
      {nim && (
        <SettingRow label="Catalog" hint="Preview availability changes over time. Tessak supports chat-completion models from the catalog; image, video, embedding, and safety-only endpoints are not Runbook models.">
          <Button variant="outline" size="sm" onClick={() => void apiBridge.openPath(nvidiaCatalogUrl)}>
            <ExternalLink />
            Open catalog
          </Button>
        </SettingRow>
      )}
      <SettingRow
        label={`${nim ? "NVIDIA API key" : "API key"}${keySaved ? " · saved" : ""}`}
        hint={
          nim
            ? "Generate a key in the NVIDIA catalog first. It is stored encrypted in your vault and only the back end uses it."
            : "Stored encrypted in your vault and only used by the back end. Local model servers usually need no key."
        }
      >
        <Input
          aria-label="API key"
          type="password"
          autoComplete="off"
          placeholder={keySaved ? "•••••••• (saved)" : nim ? "nvapi-…" : "Paste provider API key"}
          value={typedKey}
          onChange={(event) => onTypedKey(event.target.value)}
        />
        <Button size="sm" disabled={typedKey === ""} onClick={saveKey}>
          Save
        </Button>
      </SettingRow>
    </div>
  );
}
