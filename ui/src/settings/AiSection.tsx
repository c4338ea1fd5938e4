import { optionsOf, SelectRow, SwitchRow, TextRow } from "./controls";
import { ProfilesEditor } from "./ProfilesEditor";
import { useSection } from "./useSection";

export function AiSection() {
  const autoDoc = useSection("autoDoc");
  return (
    <>
      <ProfilesEditor />
      <SelectRow
        label="Default recording mode"
        hint="Pre-selected in the auto-doc popup."
        {...autoDoc.field("defaultMode")}
        options={optionsOf({ buffered: "Buffered (generate on stop)", live: "Live (update as you go)" })}
      />
      <SelectRow
        label="Default Runbook size"
        hint="How much detail the generated Runbook should contain. Pre-selected in the auto-doc popup."
        {...autoDoc.field("defaultSize")}
        options={optionsOf({ brief: "Brief (concise step-by-step)", standard: "Standard (balanced)", detailed: "Detailed (full write-up)" })}
      />
      <TextRow label="Runbook folder" hint="Folder inside the Notes vault for generated Runbooks." {...autoDoc.field("vaultFolder")} />
      <SwitchRow label="Redact secrets" hint="Scrub likely passwords/tokens from the transcript before sending to the provider." {...autoDoc.field("redact")} />
    </>
  );
}
