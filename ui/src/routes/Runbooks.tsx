import { RunbookSearchPage } from "../runbooks/RunbookSearchPage";

export default function RunbooksPage() {
  return <RunbookSearchPage />;
}
