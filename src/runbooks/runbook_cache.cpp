#include "runbooks/runbook_cache.hpp"

#include <time.h>

#include <algorithm>


namespace tessak {
namespace {

constexpr std::size_t kMaxFolders = 16;
// What a runbook's block takes beyond its file's bytes (its names, title and tags twice, the
// lower-cased body's case patches), give or take: only sizes the arena's next chunk.
constexpr std::size_t kBlockBytesBeyondFile = 768;
// Room of runbooks that were dropped (files changed, gone, or never kept) may grow to half of
// what the kept ones hold, and this much beside, before the kept ones move to a fresh arena.
constexpr std::size_t kArenaSlack = std::size_t{4} << 20;

}  // namespace

PreparedRunbooks RunbookCache::collect(const RootFolder& notes_root, const RootFolder& folder,
                                       std::vector<LeftOutFile>& left_out) {
  const auto walk_started = clock_();
  const FolderKey key{notes_root.path().native(), folder.path().native()};
  const auto files = list_runbook_files_within_budget(notes_root, folder, left_out);

  PreparedRunbooks runbooks(files.size());
  std::vector<std::size_t> to_read;
  bool unchanged = false;
  std::shared_ptr<RunbookArena> arena;
  {
    const std::lock_guard lock(mutex_);
    auto& kept = folders_[key];
    kept.last_use = ++uses_;
    if (!kept.arena) kept.arena = std::make_shared<RunbookArena>();
    arena = kept.arena;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto found =
          files[i].stamp ? kept.entries.find(std::string_view(files[i].path)) : kept.entries.end();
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

  std::size_t expected = 0;
  for (const auto i : to_read) expected += files[i].size + kBlockBytesBeyondFile;
  arena->expect(expected);
  read_runbooks(notes_root, files, to_read, [&](std::size_t i, std::optional<RunbookRecord> record) {
    if (record) runbooks[i] = PreparedRunbook::make(*arena, *record, files[i].path);
  });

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
  candidates.reserve(files.size());
  std::size_t needed = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!runbooks[i] || !files[i].stamp || !settled(*files[i].stamp)) continue;
    candidates.push_back({*files[i].stamp, runbooks[i], runbooks[i]->memory_bytes()});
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
  kept.entries.reserve(candidates.size());
  for (auto& candidate : candidates) {
    if (bytes_ + candidate.bytes > budget_) break;
    bytes_ += candidate.bytes;
    kept.bytes += candidate.bytes;
    const auto path = candidate.runbook->path();
    kept.entries.emplace(path, std::move(candidate));
  }
  if (kept.arena && kept.arena->taken_bytes() > kept.bytes + kept.bytes / 2 + kArenaSlack) move_to_fresh_arena(kept);
}

void RunbookCache::move_to_fresh_arena(Folder& folder) {
  auto arena = std::make_shared<RunbookArena>();
  arena->expect(folder.bytes);
  std::unordered_map<std::string_view, Entry> moved;
  moved.reserve(folder.entries.size());
  for (auto& [path, entry] : folder.entries) {
    entry.runbook = entry.runbook->copy_into(*arena);
    moved.emplace(entry.runbook->path(), std::move(entry));
  }
  // The old keys lie in the old blocks, which the entries no longer hold.
  folder.entries = std::move(moved);
  folder.arena = std::move(arena);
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

std::size_t RunbookCache::arena_bytes() const {
  const std::lock_guard lock(mutex_);
  std::size_t bytes = 0;
  for (const auto& [key, folder] : folders_) bytes += folder.arena ? folder.arena->taken_bytes() : 0;
  return bytes;
}

}  // namespace tessak
