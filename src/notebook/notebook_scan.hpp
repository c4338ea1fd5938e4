#pragma once

#include <filesystem>
#include <vector>

#include "common/error.hpp"
#include "notebook/notebook_change.hpp"

namespace tessak {

// One file of the notes folder that the notebook tracks, and the kind of change it is recorded as.
struct NotebookObject {
  std::filesystem::path path;
  NotebookChangeKind kind;
};

// Every note (Markdown, hidden names skipped at every depth), attachment (under "attachments"),
// graph, diagram and runbook comment file (".json" in their folders) of the notes folder, sorted by
// path. Links are followed only where they stay inside the notes folder, and a folder reached twice
// is walked once, so link cycles end. A folder that cannot be listed is an Io error.
Result<std::vector<NotebookObject>> scan_notebook_objects(const std::filesystem::path& notes_root);

}  // namespace tessak
