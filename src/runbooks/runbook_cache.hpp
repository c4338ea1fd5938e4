#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/time.hpp"
#include "runbooks/prepared_runbook.hpp"
#include "runbooks/runbook_arena.hpp"
#include "runbooks/runbook_walk.hpp"

namespace tessak {

inline constexpr std::size_t kRunbookCacheBytes = std::size_t{128} << 20;
// A file written within this span before a walk might be written again within the same tick of
// the file system's clock, leaving its size and times unchanged; such a file is read afresh
// until it has been quiet for longer. Two seconds covers the coarsest clocks file systems keep.
inline constexpr std::chrono::nanoseconds kRunbookSettleTime = std::chrono::seconds(2);
// Where a walk reads the time it holds the files' times against: nanoseconds since the Unix
// epoch, the system's clock by default, as the file systems' own stamps are.
using RunbookClock = std::function<std::int64_t()>;

// Keeps the runbooks of the folders searched lately, so that a search reads and parses again
// only the files that changed since. Every call still walks the folder: a file is reused only
// while its device, inode, size and modification and change times stay the same. Safe to use
// from several threads at once.
class RunbookCache {
 public:
  explicit RunbookCache(std::size_t byte_budget = kRunbookCacheBytes,
                        std::chrono::nanoseconds settle_time = kRunbookSettleTime, RunbookClock clock = now_ns)
      : budget_(byte_budget), settle_ns_(settle_time.count()), clock_(std::move(clock)) {}
  RunbookCache(const RunbookCache&) = delete;
  RunbookCache& operator=(const RunbookCache&) = delete;

  // The same runbooks, in the same order, as `collect_runbooks`, and the same left out: what a
  // call returns is bounded by the read budget, whether kept from before or read now, and so is
  // what the cache keeps of one folder.
  PreparedRunbooks collect(const RootFolder& notes_root, const RootFolder& folder, std::vector<LeftOutFile>& left_out);

  // What the kept runbooks hold in memory, never above the budget. Their arenas hold at most
  // half as much again of runbooks since dropped, and a few MiB.
  std::size_t memory_bytes() const;
  // What the folders' arenas have handed out, the room of runbooks since dropped included.
  std::size_t arena_bytes() const;

 private:
  struct Entry {
    RunbookFileStamp stamp;
    std::shared_ptr<const PreparedRunbook> runbook;
    std::size_t bytes = 0;
  };
  struct Folder {
    // Keyed by the path that each entry's runbook holds.
    std::unordered_map<std::string_view, Entry> entries;
    std::size_t bytes = 0;
    std::uint64_t last_use = 0;
    // Where the folder's runbooks are made.
    std::shared_ptr<RunbookArena> arena;
  };
  using FolderKey = std::pair<std::string, std::string>;

  void keep(const FolderKey& key, const std::vector<RunbookFile>& files, const PreparedRunbooks& runbooks,
            std::int64_t settled_before_ns);
  // Copies the kept runbooks into an arena of their own, leaving behind the room of dropped ones.
  static void move_to_fresh_arena(Folder& folder);
  void evict_folders_other_than(const FolderKey& key, std::size_t needed);

  const std::size_t budget_;
  const std::int64_t settle_ns_;
  const RunbookClock clock_;
  mutable std::mutex mutex_;
  std::map<FolderKey, Folder> folders_;
  std::size_t bytes_ = 0;
  std::uint64_t uses_ = 0;
};

}  // namespace tessak
