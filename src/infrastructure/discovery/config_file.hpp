#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tessak {

// Far above any real SSH configuration or kubeconfig; a bigger file is skipped rather than
// read into memory on the main thread.
inline constexpr std::size_t kMaxConfigFileBytes = 16u << 20;

// stat(), so symbolic links are followed.
bool is_regular_file_following_links(const std::filesystem::path& path);

// The file's text when it is a regular file of at most `max_bytes` bytes holding valid
// UTF-8; nothing otherwise. A FIFO or device named by the user never blocks the caller: the
// file is opened without waiting and checked on the open descriptor before any read.
std::optional<std::string> read_config_text(const std::filesystem::path& path,
                                            std::size_t max_bytes = kMaxConfigFileBytes);

}  // namespace tessak
