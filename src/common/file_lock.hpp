#pragma once

#include <filesystem>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// Waits for an exclusive advisory lock (flock) on the file at `path`, made with its folders when
// missing, and answers the open file that holds it: closing it releases the lock, and the system
// drops it with a process that dies. The lock belongs to this open file, so two threads of one
// process that each hold it exclude each other too, and closing another descriptor of the file
// elsewhere never drops it.
Result<UniqueFd> hold_file_lock(const std::filesystem::path& path);

}  // namespace tessak
