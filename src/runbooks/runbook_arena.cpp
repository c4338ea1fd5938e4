#include "runbooks/runbook_arena.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "runbooks/prepared_runbook.hpp"

namespace tessak {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallestChunk = std::size_t{256} << 10;
// Without an expectation each chunk doubles the last, up to this.
constexpr std::size_t kLargestGrowth = std::size_t{8} << 20;
constexpr std::size_t kLargestExpectation = std::size_t{64} << 20;
constexpr std::size_t kAlignment = alignof(std::max_align_t);

std::size_t round_up(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

// Memory from the kernel at a huge page's alignment, so that the kernel can back it with huge
// pages: the excess before and after the aligned part is given back at once.
std::byte* map_chunk(std::size_t size, bool huge) {
  const std::size_t mapped = huge ? size + kHugePage : size;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<std::byte*>(raw);
  if (!huge) return start;
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = round_up(address, kHugePage) - address;
  if (head > 0) ::munmap(start, head);
  if (const std::size_t tail = mapped - head - size; tail > 0) ::munmap(start + head + size, tail);
  // Only advice: where the kernel has no huge pages to give, the chunk is made of small ones.
  ::madvise(start + head, size, MADV_HUGEPAGE);
  return start + head;
}

}  // namespace

RunbookArenaChunk::RunbookArenaChunk(std::size_t bytes) {
  const bool huge = bytes >= kHugePage / 2;
  size_ = round_up(bytes, huge ? kHugePage : kPage);
  base_ = map_chunk(size_, huge);
}

RunbookArenaChunk::~RunbookArenaChunk() {
  for (const auto* runbook : residents_) runbook->~PreparedRunbook();
  ::munmap(base_, size_);
}

std::byte* RunbookArenaChunk::take(std::size_t bytes) {
  const std::size_t start = round_up(used_, kAlignment);
  if (start > size_ || bytes > size_ - start) return nullptr;
  used_ = start + bytes;
  return base_ + start;
}

void RunbookArenaChunk::adopt(const PreparedRunbook* runbook) {
  const std::lock_guard lock(residents_mutex_);
  residents_.push_back(runbook);
}

void RunbookArena::expect(std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  next_chunk_bytes_ = std::max(next_chunk_bytes_, std::min(bytes, kLargestExpectation));
}

RunbookArena::Room RunbookArena::take(std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  std::byte* data = current_ ? current_->take(bytes) : nullptr;
  if (!data) {
    const std::size_t grown = current_ ? std::min(2 * current_->size(), kLargestGrowth) : kSmallestChunk;
    current_ = std::make_shared<RunbookArenaChunk>(std::max({bytes + kAlignment, next_chunk_bytes_, grown}));
    next_chunk_bytes_ = 0;
    data = current_->take(bytes);
  }
  taken_ += bytes;
  return {current_, data};
}

std::size_t RunbookArena::taken_bytes() const {
  const std::lock_guard lock(mutex_);
  return taken_;
}

}  // namespace tessak
