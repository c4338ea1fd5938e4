import { PageContainer, PageHeader } from "../components/common/Page";

export default function RunbooksPage() {
  return (
    <PageContainer>
      <PageHeader title="Runbook Search" subtitle="Find what fixed it last time." />
    </PageContainer>
  );
}
