#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "common/cancel_signal.hpp"

namespace tessak {

// Map from AI request id to the sending end of its one-shot cancel signal. Each entry carries
// a ticket so that a finishing request removes only its own entry: a newer request that
// reused the id stays cancellable.
class AiRequestRegistry {
 public:
  struct Registration {
    CancelToken token;
    std::uint64_t ticket;
  };

  // Stores a fresh signal under the id; an older one under the same id fires, which ends the
  // older request as cancelled.
  Registration register_request(const std::string& request_id);
  // Removes the entry of the id only when it still holds this ticket.
  void finish(const std::string& request_id, std::uint64_t ticket);
  // Removes the entry of the id and fires it; an unknown id is no error.
  void cancel(const std::string& request_id);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    CancelSource source;
    std::uint64_t ticket;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t next_ticket_ = 0;
};

}  // namespace tessak
