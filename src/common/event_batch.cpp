/*
 * Gathers events for one delivery, joining consecutive pieces of one stream, and renders their
 * heads and text lengths as one JSON array.
 */
#include "common/event_batch.hpp"

#include <fmt/format.h>

#include <iterator>

#include "common/utf8.hpp"

namespace tessak {

void EventBatch::add(std::string head, std::optional<std::string> text, bool stream) {
  const std::size_t bytes = text ? text->size() : 0;
  const std::size_t units = text ? utf16_length(*text) : 0;
  if (text) text_ += *text;
  if (stream && text && !entries_.empty()) {
    Entry& last = entries_.back();
    // e.g. with a 10-byte bound, 6 joined bytes and a 5-byte piece make 11, so the piece starts a
    // new entry.
    if (last.stream && last.head == head && last.text_bytes + bytes <= max_joined_bytes_) {
      *last.text_units += units;
      last.text_bytes += bytes;
      return;
    }
  }
  Entry entry{std::move(head), std::nullopt, bytes, stream && text};
  if (text) entry.text_units = units;
  entries_.push_back(std::move(entry));
}

std::string EventBatch::json() const {
  std::string batch = "[";
  for (const auto& entry : entries_) {
    if (batch.size() > 1) batch += ',';
    batch += entry.head;
    if (entry.text_units) fmt::format_to(std::back_inserter(batch), ",{}", *entry.text_units);
    batch += ']';
  }
  batch += ']';
  return batch;
}

}  // namespace tessak
