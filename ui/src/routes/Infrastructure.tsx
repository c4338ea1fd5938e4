import { PageContainer, PageHeader } from "../components/common/Page";

export default function InfrastructurePage() {
  return (
    <PageContainer>
      <PageHeader title="Infrastructure" subtitle="Servers and clusters, grouped by environment." />
    </PageContainer>
  );
}
