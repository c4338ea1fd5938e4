#pragma once

#include <mutex>

namespace tessak {

// Held across every read-modify-write of the registry and of a manifest, and across the
// preparation of a workspace (device, first key epoch), from whichever thread: the role gate
// rewrites the active manifest from the async workers while commands rewrite it on the main
// loop, and two interleaved updates would lose one of them or make two devices. One lock for
// the process, like the files themselves; it may be taken again by the thread that holds it
// (opening the default workspace happens inside the first registry load).
std::unique_lock<std::recursive_mutex> lock_workspace_files();

}  // namespace tessak
