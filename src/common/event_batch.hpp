#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessak {

// The events gathered for one delivery to the page, in order. Each event is kept as its JSON
// text without the closing bracket (`["name",payload`); an event's text that travels beside the
// JSON (a terminal's output) is appended to the batch's one text, and the event records how many
// UTF-16 units of it (the length of a JavaScript string) are its own.
//
// Consecutive pieces of one stream (stream events with the same head) join into one event, so a
// flood reaches the page as a few large texts rather than a string per read. A joined text grows
// to at most `max_joined_bytes`; the piece that would take it beyond starts the next event.
// (What a Ctrl+C waits behind is the terminal pane's own write into its emulator, which the pane
// sizes itself, cutting or joining events.) Pieces are never cut: a terminal reader hands on
// whole characters, and its pieces (a read of at most 8192 bytes) are far below the bound.
class EventBatch {
 public:
  // Half the page's window of output on its way: a large event still leaves room for the next
  // one to be delivered while the pane parses it, and the pane cuts and joins fewer pieces.
  static constexpr std::size_t kMaxJoinedBytes = 512 * 1024;

  explicit EventBatch(std::size_t max_joined_bytes = kMaxJoinedBytes) : max_joined_bytes_(max_joined_bytes) {}

  // `head`: `["name",payload` as compact JSON, the payload's text member null when `text` is
  // given. `stream`: later pieces of the same stream may join this one.
  void add(std::string head, std::optional<std::string> text, bool stream);

  bool empty() const { return entries_.empty(); }
  std::size_t event_count() const { return entries_.size(); }

  // The events as the page's delivery reads them: [["name",payload],["name",payload,units],…].
  std::string json() const;
  // The texts of the events that carry one, one after the other in the events' order.
  std::string& text() { return text_; }

 private:
  struct Entry {
    std::string head;
    std::optional<std::size_t> text_units;
    std::size_t text_bytes = 0;
    bool stream = false;
  };

  std::size_t max_joined_bytes_;
  std::vector<Entry> entries_;
  std::string text_;
};

}  // namespace tessak
