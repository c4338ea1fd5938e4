#include "common/sqlite/statement_cache.hpp"

#include <sqlite3.h>

namespace tessak::sqlite {

std::pair<CachedStatementSlot*, sqlite3_stmt*> StatementCache::take(std::string_view sql) {
  if (closed_) return {nullptr, nullptr};
  auto found = slots_.find(sql);
  if (found == slots_.end()) {
    if (slots_.size() >= kMaxTexts) return {nullptr, nullptr};
    found = slots_.emplace(std::string(sql), CachedStatementSlot{}).first;
  }
  // Slots are never erased before close, so the pointer stays valid while statements are out.
  CachedStatementSlot* slot = &found->second;
  return {slot, std::exchange(slot->idle, nullptr)};
}

void StatementCache::give_back(CachedStatementSlot* slot, sqlite3_stmt* stmt) noexcept {
  // An unreset statement would keep its read transaction open; its last error is its
  // user's, already reported.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (closed_ || slot == nullptr || slot->idle != nullptr) {
    sqlite3_finalize(stmt);
    return;
  }
  slot->idle = stmt;
}

void StatementCache::close() noexcept {
  closed_ = true;
  for (auto& [sql, slot] : slots_) {
    if (slot.idle) sqlite3_finalize(std::exchange(slot.idle, nullptr));
  }
}

}  // namespace tessak::sqlite
