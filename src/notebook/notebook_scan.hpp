#pragma once

#include <filesystem>
#include <vector>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/notebook_change.hpp"

namespace tessak {

// One file of the notes folder that the notebook tracks, and the kind of change it is recorded as.
struct NotebookObject {
  // Below the notes folder, holding no link: where its bytes are read, below the open folder.
  std::filesystem::path relative;
  NotebookChangeKind kind;
};

// Every note (Markdown, hidden names skipped at every depth), attachment (under "attachments"),
// graph, diagram and runbook comment file (".json" in their folders) of the open notes folder,
// sorted by path. The walk goes from folder to open folder; links are followed only where what
// they open lies inside the notes folder, and a folder reached twice is walked once, so link
// cycles end. A folder that cannot be opened or listed is an Io error naming it.
Result<std::vector<NotebookObject>> scan_notebook_objects(const RootFolder& notes_root);

}  // namespace tessak
