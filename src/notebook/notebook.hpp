#pragma once

// The notebook as the layers above use it: recording a change to the notes folder (notes,
// runbooks and the commands), the change log newest first, the snapshot and the index rebuild,
// and writing a note that came from another device. The sync reaches the notebook through
// notebook_store.hpp, and the change record is in notebook_change.hpp; where the log, the
// objects and the heads lie on disk stays inside.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/incoming_note.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook_snapshot.hpp"
#include "notebook/recording.hpp"

namespace tessak {

// The newest `limit` changes of the workspace's log, newest first. Older changes are never
// opened, so a damaged old one does not matter here; the first of these that cannot be read
// or parsed fails all.
Result<std::vector<NotebookChange>> newest_notebook_changes(const RootFolder& workspace_root, std::size_t limit);

}  // namespace tessak
