#include "common/event_batch.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tessak {
namespace {

// One event as the page's delivery reads it back out of a batch.
struct Delivered {
  std::string name;
  std::string session_id;
  std::optional<std::string> text;
  bool operator==(const Delivered&) const = default;
};

// The bytes of the next `units` UTF-16 units of valid UTF-8 `text`, taken off its front: what
// `text.slice` does in the page.
std::string take_units(std::string_view& text, std::size_t units) {
  std::size_t bytes = 0;
  while (units > 0) {
    EXPECT_LT(bytes, text.size()) << "an event claims more text than the batch holds";
    if (bytes >= text.size()) break;
    const auto lead = static_cast<unsigned char>(text[bytes]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t width = length == 4 ? 2 : 1;
    EXPECT_LE(width, units) << "an event's text ends inside a character";
    units -= std::min(width, units);
    bytes += length;
  }
  std::string taken(text.substr(0, bytes));
  text.remove_prefix(bytes);
  return taken;
}

std::vector<Delivered> deliver(EventBatch& batch) {
  std::vector<Delivered> events;
  std::string_view text = batch.text();
  for (const auto& entry : nlohmann::json::parse(batch.json())) {
    Delivered event{entry[0].get<std::string>(), entry[1].value("sessionId", ""), std::nullopt};
    if (entry.size() > 2) event.text = take_units(text, entry[2].get<std::size_t>());
    events.push_back(std::move(event));
  }
  EXPECT_TRUE(text.empty()) << "text left over that no event claims";
  return events;
}

std::string head(std::string_view name, std::string_view session_id, bool with_text) {
  nlohmann::ordered_json payload{{"sessionId", session_id}};
  if (with_text) payload["data"] = nullptr;
  return "[" + nlohmann::json(name).dump() + "," + payload.dump();
}

void add_output(EventBatch& batch, std::string_view session_id, std::string text) {
  batch.add(head("pty://output", session_id, true), std::move(text), true);
}

// A flood as a session's reader hands it on: reads of up to 8192 bytes, each ending on a
// character boundary, with two-, three- and four-byte characters among them.
std::vector<std::string> flood_pieces(std::size_t total) {
  const std::string_view sample = "base64+/== \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n";
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t made = 0;
  for (std::size_t round = 0; made < total; ++round) {
    const std::size_t limit = round % 5 == 4 ? 1000 + round % 977 : 8192;
    piece.clear();
    while (piece.size() + sample.size() <= limit) piece += sample;
    made += piece.size();
    pieces.push_back(piece);
  }
  return pieces;
}

TEST(EventBatch, AFloodJoinsIntoAsFewEventsAsTheBoundAllowsWithNothingLostOrReordered) {
  // Several bounds' worth, so that events end at the bound more than once.
  const auto pieces = flood_pieces(6 * EventBatch::kMaxJoinedBytes);
  EventBatch batch;
  std::string sent;
  for (const auto& piece : pieces) {
    add_output(batch, "flood", piece);
    sent += piece;
  }

  const auto events = deliver(batch);
  std::string received;
  std::size_t next_piece = 0;
  for (std::size_t index = 0; index < events.size(); ++index) {
    const auto& event = events[index];
    ASSERT_EQ(event.name, "pty://output");
    ASSERT_EQ(event.session_id, "flood");
    ASSERT_TRUE(event.text);
    EXPECT_LE(event.text->size(), EventBatch::kMaxJoinedBytes) << "event " << index;
    // Each event is whole pieces, and holds as many as the bound lets it.
    std::size_t joined = 0;
    while (next_piece < pieces.size() && joined + pieces[next_piece].size() <= event.text->size())
      joined += pieces[next_piece++].size();
    EXPECT_EQ(joined, event.text->size()) << "event " << index << " ends inside a piece";
    if (next_piece < pieces.size()) {
      EXPECT_GT(joined + pieces[next_piece].size(), EventBatch::kMaxJoinedBytes) << "event " << index << " ended early";
    }
    received += *event.text;
  }
  EXPECT_EQ(received, sent);
  EXPECT_EQ(next_piece, pieces.size());
}

TEST(EventBatch, OnlyConsecutivePiecesOfOneSessionJoinAndNeverPastTheBound) {
  // A bound of 10 bytes, so that each case shows where an event has to end.
  EventBatch batch(10);
  add_output(batch, "a", "1234");
  add_output(batch, "a", "5678");
  add_output(batch, "a", "90");        // exactly at the bound: still joined
  add_output(batch, "a", "x");         // one past: a new event
  add_output(batch, "b", "\xC3\xA9");  // another session
  add_output(batch, "a", "y");
  batch.add(head("pty://exit", "a", false), std::nullopt, false);
  add_output(batch, "a", "after the exit");  // a piece above the bound alone stays whole
  add_output(batch, "a", "z");
  batch.add(head("docgen://chunk", "", true), "not a stream", false);
  batch.add(head("docgen://chunk", "", true), "nor this", false);

  const std::vector<Delivered> expected{
      {"pty://output", "a", "1234567890"},
      {"pty://output", "a", "x"},
      {"pty://output", "b", "\xC3\xA9"},
      {"pty://output", "a", "y"},
      {"pty://exit", "a", std::nullopt},
      {"pty://output", "a", "after the exit"},
      {"pty://output", "a", "z"},
      {"docgen://chunk", "", "not a stream"},
      {"docgen://chunk", "", "nor this"},
  };
  EXPECT_EQ(deliver(batch), expected);
}

}  // namespace
}  // namespace tessak
