#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

struct sqlite3_stmt;

namespace tessak::sqlite {

// Where the idle prepared statement of one SQL text waits for its next use.
struct CachedStatementSlot {
  sqlite3_stmt* idle = nullptr;
};

// The prepared statements of one connection, kept between uses: preparing costs more than
// running most of the statements the program runs. A statement is out of the cache while it
// is in use; a second use of the same text meanwhile prepares one of its own. Used under the
// connection's own discipline (one thread at a time).
class StatementCache {
 public:
  static constexpr std::size_t kMaxTexts = 256;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { close(); }

  // The slot of `sql` and its idle statement, taken out of it (null when none waits); no slot
  // when the cache is closed or holds kMaxTexts texts already.
  std::pair<CachedStatementSlot*, sqlite3_stmt*> take(std::string_view sql);

  // Resets and unbinds `stmt` and keeps it in its slot; finalizes it instead when the slot
  // is taken meanwhile or the cache is closed.
  void give_back(CachedStatementSlot* slot, sqlite3_stmt* stmt) noexcept;

  // Finalizes every idle statement; statements given back later are finalized too. The
  // connection closes its cache before itself.
  void close() noexcept;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };

  std::unordered_map<std::string, CachedStatementSlot, TextHash, std::equal_to<>> slots_;
  bool closed_ = false;
};

}  // namespace tessak::sqlite
