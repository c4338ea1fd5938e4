#include "runbooks/runbook_cache.hpp"

#include <time.h>

#include <algorithm>

#include "common/parallel.hpp"
#include "common/time.hpp"

namespace tessak {
namespace {

constexpr std::size_t kMaxFolders = 16;

}  // namespace

PreparedRunbooks RunbookCache::collect(const std::filesystem::path& notes_root, const std::filesystem::path& folder) {
  const auto walk_started = now_ns();
  const FolderKey key{notes_root.native(), folder.native()};
  const auto files = list_runbook_files(folder);

  PreparedRunbooks runbooks(files.size());
  std::vector<std::size_t> to_read;
  bool unchanged = false;
  {
    const std::lock_guard lock(mutex_);
    auto& kept = folders_[key];
    kept.last_use = ++uses_;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto found = files[i].stamp ? kept.entries.find(files[i].path.native()) : kept.entries.end();
      if (found != kept.entries.end() && found->second.stamp == *files[i].stamp) {
        runbooks[i] = found->second.runbook;
      } else {
        to_read.push_back(i);
      }
    }
    // Paths are unique within one walk, so every kept entry was met again.
    unchanged = to_read.empty() && kept.entries.size() == files.size();
  }
  if (unchanged) return runbooks;

  parallel_for(to_read.size(), [&](std::size_t n) {
    const auto i = to_read[n];
    if (auto record = read_runbook(notes_root, files[i].path)) {
      runbooks[i] = std::make_shared<const PreparedRunbook>(std::move(*record));
    }
  }, 32);

  keep(key, files, runbooks, walk_started - settle_ns_);
  std::erase(runbooks, nullptr);
  return runbooks;
}

void RunbookCache::keep(const FolderKey& key, const std::vector<RunbookFile>& files, const PreparedRunbooks& runbooks,
                        std::int64_t settled_before_ns) {
  const auto settled = [&](const RunbookFileStamp& stamp) {
    return stamp.modified_ns < settled_before_ns && stamp.changed_ns < settled_before_ns;
  };
  std::vector<Entry> candidates;
  std::vector<const std::string*> names;
  std::size_t needed = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!runbooks[i] || !files[i].stamp || !settled(*files[i].stamp)) continue;
    candidates.push_back({*files[i].stamp, runbooks[i], runbooks[i]->memory_bytes()});
    names.push_back(&files[i].path.native());
    needed += candidates.back().bytes;
  }

  const std::lock_guard lock(mutex_);
  // The folder's entries are replaced by this walk's, which drops the files that are gone.
  if (const auto old = folders_.find(key); old != folders_.end()) {
    bytes_ -= old->second.bytes;
    old->second.entries.clear();
    old->second.bytes = 0;
  }
  evict_folders_other_than(key, needed);
  auto& kept = folders_[key];
  kept.last_use = ++uses_;
  for (std::size_t n = 0; n < candidates.size(); ++n) {
    if (bytes_ + candidates[n].bytes > budget_) break;
    bytes_ += candidates[n].bytes;
    kept.bytes += candidates[n].bytes;
    kept.entries.emplace(*names[n], std::move(candidates[n]));
  }
}

void RunbookCache::evict_folders_other_than(const FolderKey& key, std::size_t needed) {
  while (folders_.size() > 1 && (bytes_ + needed > budget_ || folders_.size() > kMaxFolders)) {
    auto oldest = folders_.end();
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
      if (it->first != key && (oldest == folders_.end() || it->second.last_use < oldest->second.last_use)) oldest = it;
    }
    if (oldest == folders_.end()) return;
    bytes_ -= oldest->second.bytes;
    folders_.erase(oldest);
  }
}

std::size_t RunbookCache::memory_bytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace tessak
