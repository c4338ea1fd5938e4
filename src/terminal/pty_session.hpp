#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/platform.hpp"

namespace tessak {

// One live terminal session: the child under its pseudo-terminal (master, child and input
// writer in one) and the generation number that tells its reader thread whether the map
// entry is still its own. The reader thread shares the process; dropping the entry and
// terminating the process ends the reader, which then releases the last handle.
struct PtySession {
  std::uint64_t generation = 0;
  std::shared_ptr<pty::PtyProcess> process;
};

// The live terminal sessions, shared with every session's reader thread.
struct PtySessionTable {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<PtySession>> sessions;
  // Ids held for an opening that spawns later (HeldSessionId), each with the generation its
  // session will carry. Closing the id, another opening of it and ending every session drop
  // the entry, and the late spawn then registers nothing.
  std::unordered_map<std::string, std::uint64_t> held;
  std::atomic<std::uint64_t> next_generation{0};
  // How many times every session was ended at once (another workspace became current).
  std::atomic<std::uint64_t> endings_of_all{0};

  // Whether the id is held for the opening of that generation; the caller holds the mutex.
  bool holds(const std::string& id, std::uint64_t generation) const {
    const auto found = held.find(id);
    return found != held.end() && found->second == generation;
  }

  // Takes the session out of the table. With a generation, only an entry of that generation
  // is taken: a newer session under the same id belongs to someone else.
  std::shared_ptr<PtySession> take(const std::string& id, std::optional<std::uint64_t> generation = std::nullopt) {
    std::lock_guard lock(mutex);
    const auto found = sessions.find(id);
    if (found == sessions.end() || (generation && found->second->generation != *generation)) return nullptr;
    auto taken = std::move(found->second);
    sessions.erase(found);
    return taken;
  }
};

}  // namespace tessak
