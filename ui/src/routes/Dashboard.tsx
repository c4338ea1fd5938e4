import { PageContainer, PageHeader } from "../components/common/Page";

export default function DashboardPage() {
  return (
    <PageContainer>
      <PageHeader title="Dashboard" subtitle="Your infrastructure at a glance." />
    </PageContainer>
  );
}
