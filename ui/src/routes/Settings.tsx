import { useState } from "react";

import { PageContainer, PageHeader } from "../components/common/Page";
import { Card } from "../components/ui/card";
import { appVersion } from "../lib/version";
import { cn } from "../lib/utils";
import { AiSection } from "../settings/AiSection";
import { AppearanceSection, KubernetesSection, NotesSection, SecretsSection, SecuritySection, ServersSection, TerminalSection } from "../settings/PreferenceSections";
import { settingsSections, type SectionId } from "../settings/sections";
import { SyncSection } from "../settings/SyncSection";
import { WorkspaceSection } from "../settings/WorkspaceSection";

const sectionBodies: Record<SectionId, () => JSX.Element> = {
  workspace: WorkspaceSection,
  sync: SyncSection,
  appearance: AppearanceSection,
  terminal: TerminalSection,
  servers: ServersSection,
  kubernetes: KubernetesSection,
  secrets: SecretsSection,
  notes: NotesSection,
  ai: AiSection,
  security: SecuritySection,
};

export default function SettingsPage() {
  const [sectionId, setSectionId] = useState<SectionId>("workspace");
  const section = settingsSections.find((entry) => entry.id === sectionId) ?? settingsSections[0];
  const Body = sectionBodies[section.id];
  return (
    <PageContainer>
      <PageHeader title="Settings" subtitle="Tune Tessak to your workflow." />
      <div className="flex flex-col gap-6 lg:flex-row">
        <nav aria-label="Settings sections" className="flex shrink-0 gap-1 overflow-x-auto lg:w-52 lg:flex-col lg:overflow-visible">
          {settingsSections.map((entry) => (
            <button
              key={entry.id}
              type="button"
              data-section={entry.id}
              aria-current={entry.id === sectionId ? "page" : undefined}
              onClick={() => setSectionId(entry.id)}
              className={cn(
                "whitespace-nowrap rounded-md px-3 py-2 text-left text-sm text-muted-foreground hover:bg-accent hover:text-foreground",
                entry.id === sectionId && "bg-accent font-medium text-foreground",
              )}
            >
              {entry.label}
            </button>
          ))}
        </nav>
        <div className="min-w-0 flex-1">
          <Card className="p-5" data-testid={`settings-section-${section.id}`}>
            <h2 className="text-lg font-semibold">{section.title}</h2>
            <p className="mt-1 text-sm text-muted-foreground">{section.description}</p>
            <div className="mt-2">
              <Body key={section.id} />
            </div>
          </Card>
          <p className="mt-4 text-center text-xs text-muted-foreground">
            Tessak — the infrastructure workbench · v{appVersion} · Your data stays on this device · No telemetry
          </p>
        </div>
      </div>
    </PageContainer>
  );
}
