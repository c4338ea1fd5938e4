#pragma once

#include <cstdint>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak::pty {

// A terminal size in character cells.
struct WindowSize {
  std::uint16_t rows = 0;
  std::uint16_t cols = 0;
};

// Both ends of a new pseudo-terminal, close-on-exec, so that no other child inherits them.
struct PtyPair {
  UniqueFd master;
  UniqueFd slave;
};

Result<PtyPair> open_pty_pair(WindowSize size);

// Sets the window size seen on the child side; the child gets SIGWINCH from the kernel.
Status resize_pty(int master_fd, WindowSize size);

}  // namespace tessak::pty
