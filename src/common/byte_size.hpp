#pragma once

#include <cstddef>
#include <string>

#include <fmt/format.h>

namespace tessak {

// A size limit as a person reads it: "64 MiB", "4 KiB", or "100 bytes".
inline std::string byte_size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * kKiB;
  if (bytes >= kMiB && bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
  if (bytes >= kKiB && bytes % kKiB == 0) return fmt::format("{} KiB", bytes / kKiB);
  return fmt::format("{} bytes", bytes);
}

}  // namespace tessak
