import { PageContainer, PageHeader } from "../components/common/Page";

export default function SettingsPage() {
  return (
    <PageContainer>
      <PageHeader title="Settings" subtitle="Preferences for this workspace." />
    </PageContainer>
  );
}
