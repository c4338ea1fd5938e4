import type { AppSettings } from "../lib/settings";
import { useAppStore } from "../stores/appStore";
import { SelectRow, SwitchRow, TextRow } from "./controls";
import { ProfilesEditor } from "./ProfilesEditor";

type AutoDoc = AppSettings["autoDoc"];

export function AiSection() {
  const autoDoc = useAppStore((state) => state.settings.autoDoc);
  const update = (partial: Partial<AutoDoc>) => void useAppStore.getState().updateSettings({ autoDoc: partial });
  return (
    <>
      <ProfilesEditor />
      <SelectRow
        label="Default recording mode"
        hint="Pre-selected in the auto-doc popup."
        value={autoDoc.defaultMode}
        options={[
          { value: "buffered", label: "Buffered (generate on stop)" },
          { value: "live", label: "Live (update as you go)" },
        ]}
        onChange={(defaultMode) => update({ defaultMode: defaultMode as AutoDoc["defaultMode"] })}
      />
      <SelectRow
        label="Default Runbook size"
        hint="How much detail the generated Runbook should contain. Pre-selected in the auto-doc popup."
        value={autoDoc.defaultSize}
        options={[
          { value: "brief", label: "Brief (concise step-by-step)" },
          { value: "standard", label: "Standard (balanced)" },
          { value: "detailed", label: "Detailed (full write-up)" },
        ]}
        onChange={(defaultSize) => update({ defaultSize: defaultSize as AutoDoc["defaultSize"] })}
      />
      <TextRow label="Runbook folder" hint="Folder inside the Notes vault for generated Runbooks." value={autoDoc.vaultFolder} onChange={(vaultFolder) => update({ vaultFolder })} />
      <SwitchRow label="Redact secrets" hint="Scrub likely passwords/tokens from the transcript before sending to the provider." checked={autoDoc.redact} onChange={(redact) => update({ redact })} />
    </>
  );
}
