// Model discovery for the profile being edited: half a second after its inputs settle the
// provider's listing is asked for; any newer input discards the older answer.
import { useEffect, useState } from "react";

import { apiBridge } from "../lib/api";
import { errorText } from "../lib/describeError";
import { profileSecretId } from "../lib/profiles";
import type { ModelProfile } from "../lib/settings";
import type { ModelDiscovery } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { detectProvider } from "./providers";

export const discoveryDelayMs = 500;

export interface DiscoveryState {
  profileId: string;
  loading: boolean;
  models: string[];
  error: string;
}

// The answer's provider is taken, and its first model only when the profile has none yet.
function applyDiscovery(profileId: string, answer: ModelDiscovery) {
  const store = useAppStore.getState();
  const profiles = store.settings.autoDoc.profiles.map((profile) =>
    profile.id === profileId
      ? { ...profile, provider: answer.provider ?? profile.provider, model: profile.model || (answer.models[0] ?? "") }
      : profile,
  );
  void store.updateSettings({ autoDoc: { profiles } });
}

export function useModelDiscovery(profile: ModelProfile | undefined, typedKey: string, refresh: number): DiscoveryState | null {
  const [state, setState] = useState<DiscoveryState | null>(null);
  const profileId = profile?.id;
  const baseUrl = profile?.baseUrl ?? "";
  const secretId = profile ? profile.secretId || profileSecretId(profile.id) : "";

  useEffect(() => {
    if (!profileId || !detectProvider(baseUrl)) {
      setState(null);
      return;
    }
    let current = true;
    setState({ profileId, loading: true, models: [], error: "" });
    const timer = setTimeout(async () => {
      try {
        const answer = (await apiBridge.providerModelsDiscover(baseUrl.trim(), typedKey.trim(), secretId));
        if (!current) return;
        const models = answer?.models ?? [];
        applyDiscovery(profileId, { provider: answer.provider, models });
        setState({ profileId, loading: false, models, error: models.length === 0 ? "No models were returned by this endpoint." : "" });
      } catch (error) {
        if (!current) return;
        setState({ profileId, loading: false, models: [], error: errorText(error) || "Could not load models." });
      }
    }, discoveryDelayMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [profileId, baseUrl, secretId, typedKey, refresh]);

  return state;
}
