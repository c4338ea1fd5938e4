/*
 * Keeps one cancel source per request id. Tickets tell apart successive registrations of the same
 * id, so a late `finish` cannot remove a newer entry.
 */
#include "application/ai_request_registry.hpp"

namespace tessak {

AiRequestRegistry::Registration AiRequestRegistry::register_request(const std::string& request_id) {
  const auto ticket = next_ticket_++;
  CancelSource source;
  auto token = source.token();
  auto [it, inserted] = entries_.try_emplace(request_id, Entry{source, ticket});
  if (!inserted) {
    it->second.source.fire();
    // Example: "a" is registered with ticket 0, then again with ticket 1. Ticket 0's source fires,
    // and a later `finish("a", 0)` finds ticket 1 and leaves it.
    it->second = Entry{std::move(source), ticket};
  }
  return {std::move(token), ticket};
}

void AiRequestRegistry::finish(const std::string& request_id, std::uint64_t ticket) {
  const auto it = entries_.find(request_id);
  if (it != entries_.end() && it->second.ticket == ticket) entries_.erase(it);
}

void AiRequestRegistry::cancel(const std::string& request_id) {
  const auto it = entries_.find(request_id);
  if (it == entries_.end()) return;
  // The source is taken out and the entry erased before it fires.
  const auto source = std::move(it->second.source);
  entries_.erase(it);
  source.fire();
}

}  // namespace tessak
