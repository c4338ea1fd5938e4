import { NotebookPage } from "../notebook/NotebookPage";

export default function NotesPage() {
  return <NotebookPage />;
}
