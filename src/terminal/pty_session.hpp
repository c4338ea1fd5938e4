#pragma once

#include <cstdint>

namespace tessak {

// One live terminal session: the pseudo-terminal master, the child, the input writer and the
// generation number that tells its reader thread whether the map entry is still its own.
struct PtySession {
  std::uint64_t generation = 0;
};

}  // namespace tessak
