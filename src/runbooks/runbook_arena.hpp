#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tessak {

class PreparedRunbook;

// One piece of memory taken from the kernel whole, handing out room from its start. The
// runbooks made in it are destroyed with it, when the last pointer to any of them goes.
class RunbookArenaChunk {
 public:
  explicit RunbookArenaChunk(std::size_t bytes);
  ~RunbookArenaChunk();
  RunbookArenaChunk(const RunbookArenaChunk&) = delete;
  RunbookArenaChunk& operator=(const RunbookArenaChunk&) = delete;

  // Room for `bytes` at the alignment of any object; null when the chunk is full.
  std::byte* take(std::size_t bytes);
  // A runbook made in this chunk's room, to be destroyed with it.
  void adopt(const PreparedRunbook* runbook);
  std::size_t size() const { return size_; }

 private:
  std::byte* base_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
  std::mutex residents_mutex_;
  std::vector<const PreparedRunbook*> residents_;
};

// Where the kept runbooks live: a few large chunks rather than many small allocations spread
// over every worker thread's heap. A first search of thousands of runbooks used to spend more
// time on the heap growing page by page than on reading the files; large chunks ask the kernel
// for huge pages, so a few faults bring in what took thousands. Safe to use from several
// threads at once.
class RunbookArena {
 public:
  struct Room {
    std::shared_ptr<RunbookArenaChunk> chunk;
    std::byte* data = nullptr;
  };

  // The next chunk is made large enough for about this many bytes still to come.
  void expect(std::size_t bytes);
  Room take(std::size_t bytes);
  // What was handed out, including room whose runbook has since been dropped.
  std::size_t taken_bytes() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<RunbookArenaChunk> current_;
  std::size_t next_chunk_bytes_ = 0;
  std::size_t taken_ = 0;
};

}  // namespace tessak
