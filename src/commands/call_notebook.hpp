#pragma once

#include "commands/dispatcher.hpp"
#include "notebook/notebook.hpp"

namespace tessak {

// The log that records a call's changes to the notes folder: the active workspace's, as the
// call sees it (as its role gate checked it, for every command that changes the folder).
inline Result<NotebookContext> notebook_of(CommandContext& context) {
  return notebook_context_of(TRY(context.workspace())->context);
}

}  // namespace tessak
