import { PageContainer, PageHeader } from "../components/common/Page";

export default function NotesPage() {
  return (
    <PageContainer>
      <PageHeader title="Notebook" subtitle="Markdown notes, diagrams and knowledge graphs." />
    </PageContainer>
  );
}
