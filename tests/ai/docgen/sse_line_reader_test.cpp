#include "ai/docgen/sse_line_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessak {
namespace {

using ::testing::ElementsAre;

const std::string kBody =
    "event: message_start\r\n"
    "data: {\"a\":\"\xd0\x96\"}\r\n"
    "\r\n"
    ": comment\n"
    "data:\n"
    "data:   [DONE]  \n"
    "data: last line without line feed";

std::vector<std::string> read_in_pieces(std::string_view body, std::vector<std::size_t> cuts) {
  std::vector<std::string> payloads;
  SseLineReader reader([&](std::string_view p) {
    payloads.emplace_back(p);
    return true;
  });
  std::size_t from = 0;
  cuts.push_back(body.size());
  for (const std::size_t cut : cuts) {
    reader.feed(body.substr(from, cut - from));
    from = cut;
  }
  return payloads;
}

TEST(SseLineReader, SameLinesWhereverTheBodyIsCut) {
  const std::vector<std::string> whole = read_in_pieces(kBody, {});
  EXPECT_THAT(whole, ElementsAre("{\"a\":\"\xd0\x96\"}", "[DONE]"));
  for (std::size_t cut = 0; cut <= kBody.size(); ++cut) {
    EXPECT_EQ(read_in_pieces(kBody, {cut}), whole) << "cut at " << cut;
  }
  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i < kBody.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(read_in_pieces(kBody, every_byte), whole);
}

TEST(SseLineReader, HandlesEachLineAsSoonAsItEndsAndKeepsOnlyTheUnfinishedOne) {
  std::vector<std::string> payloads;
  SseLineReader reader([&](std::string_view p) {
    payloads.emplace_back(p);
    return true;
  });
  reader.feed("data: 1\ndata: 2\ndata: 3");
  EXPECT_THAT(payloads, ElementsAre("1", "2"));
  EXPECT_EQ(reader.pending_size(), std::string_view("data: 3").size());
  reader.feed("\xff\n");
  EXPECT_THAT(payloads, ElementsAre("1", "2", "3\xef\xbf\xbd"));
  EXPECT_EQ(reader.pending_size(), 0u);
}

TEST(SseLineReader, StopsWhenTheSinkSaysSo) {
  int seen = 0;
  SseLineReader reader([&](std::string_view) { return ++seen < 2; });
  EXPECT_FALSE(reader.feed("data: 1\ndata: 2\ndata: 3\n"));
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace tessak
