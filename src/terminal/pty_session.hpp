#pragma once

#include <cstdint>
#include <memory>

#include "platform/pty/pty_process.hpp"

namespace tessak {

// One live terminal session: the child under its pseudo-terminal (master, child and input
// writer in one) and the generation number that tells its reader thread whether the map
// entry is still its own. The reader thread shares the process; dropping the entry and
// terminating the process ends the reader, which then releases the last handle.
struct PtySession {
  std::uint64_t generation = 0;
  std::shared_ptr<pty::PtyProcess> process;
};

}  // namespace tessak
