import { PageContainer, PageHeader } from "../components/common/Page";

export default function SecretsPage() {
  return (
    <PageContainer>
      <PageHeader title="Secrets" subtitle="Credentials in the encrypted vault." />
    </PageContainer>
  );
}
