// tessak-label: threaded

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using testing::TempDir;
using testing::TesthostProcess;

// Drives a testhost process over its line protocol: after a readiness line, each JSON request
// carrying an id, a command name and args gets one JSON reply line. The tests pin the exact reply
// text for unknown commands, missing or duplicate keys and wrong types. They also check that ids
// are echoed exactly as written, whatever JSON they are, and that synchronous commands reply in
// arrival order. Finally, a malformed line is answered without stopping the host, and closing
// input ends it with status 0.
class Testhost : public ::testing::Test {
 protected:
  TempDir dir_;
  TesthostProcess host_{testing::isolated_environment(dir_)};
};

TEST_F(Testhost, AnnouncesReadinessThenAnswersByName) {
  EXPECT_EQ(host_.other_lines().at(0), R"({"ready":true})");
  const auto now = host_.call("now_iso");
  ASSERT_TRUE(now.ok);
  // The time must be UTC with a +00:00 offset and either no fraction or exactly 3, 6 or 9
  // fractional digits.
  EXPECT_TRUE(std::regex_match(now.value.get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << now.raw;
}

TEST_F(Testhost, RepliesAreExactLines) {
  host_.send_raw(R"({"id":7,"cmd":"NOW_ISO","args":{}})");
  // Command lookup is case sensitive, so NOW_ISO does not find now_iso.
  EXPECT_EQ(host_.wait_reply(7).raw, R"({"id":7,"ok":false,"error":"Command NOW_ISO not found"})");
  host_.send_raw(R"({"id":8,"cmd":"delete_server","args":{}})");
  EXPECT_EQ(host_.wait_reply(8).raw,
            R"({"id":8,"ok":false,"error":"invalid args `id` for command `delete_server`: command delete_server missing required key id"})");
  // Keys the command does not name are ignored; a missing args object is an empty one.
  host_.send_raw(R"({"id":9,"cmd":"now_iso"})");
  EXPECT_TRUE(host_.wait_reply(9).ok);
}

TEST_F(Testhost, DuplicateKeysReachTheStrictReader) {
  const auto reply = host_.call("pty_resize", R"({"sessionId":"a","sessionId":"b","cols":1,"rows":1})");
  EXPECT_EQ(reply.error(), "invalid args `sessionId` for command `pty_resize`: duplicate field `sessionId`");
  EXPECT_EQ(host_.call("pty_resize", R"({"sessionId":"a","cols":"80","rows":1})").error(),
            "invalid args `cols` for command `pty_resize`: invalid type: string \"80\", expected u16");
}

TEST_F(Testhost, RequestIdsComeBackExactlyAsWritten) {
  const std::string long_id = "123456789012345678901234567890";
  const std::string huge_id(400, '7');
  // Each id must come back in its original spelling, for example -0.50e+3 rather than a normalised
  // -500, and a 400-digit number or an object stays intact.
  for (const auto& id : {long_id, huge_id, std::string("-0.50e+3"), std::string(R"({"a":[1,"x"]})")}) {
    host_.send_raw(R"({"id":)" + id + R"(,"cmd":"delete_server","args":{"id":"none"}})");
  }
  // Which of two `cmd` keys was meant cannot be known: such a request runs nothing.
  host_.send_raw(R"({"id":5,"cmd":"now_iso","cmd":"delete_server","args":{"id":"none"}})");
  host_.send_raw(R"({"id":6,"id":7,"cmd":"now_iso"})");
  EXPECT_TRUE(host_.wait_reply(host_.send("now_iso")).ok);
  // Only the final request's plain numeric id is recorded as a reply; the four echoed ids and the
  // two refusals end up among the other lines.
  EXPECT_EQ(host_.reply_order().size(), 1u);
  // Refusals are answered as the line arrives, replies once the command ran: compare unordered.
  auto lines = host_.other_lines();
  std::vector<std::string> expected{
      R"({"ready":true})",
      R"({"id":)" + long_id + R"(,"ok":true,"value":null})",
      R"({"id":)" + huge_id + R"(,"ok":true,"value":null})",
      R"({"id":-0.50e+3,"ok":true,"value":null})",
      R"({"id":{"a":[1,"x"]},"ok":true,"value":null})",
      R"({"id":null,"ok":false,"error":"duplicate field `cmd`"})",
      R"({"id":null,"ok":false,"error":"duplicate field `id`"})",
  };
  // Both lists are sorted so that arrival order does not matter.
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

TEST_F(Testhost, SynchronousCommandsAnswerInArrivalOrder) {
  std::vector<long> sent;
  // The 40 requests alternate delete_server and now_iso, all with args {"id":"x"}; now_iso ignores
  // the key it does not name.
  for (int i = 0; i < 40; ++i) sent.push_back(host_.send(i % 2 ? "now_iso" : "delete_server", R"({"id":"x"})"));
  // Waiting for the last reply is enough only if replies arrive in order, which the comparison
  // below checks.
  host_.wait_reply(sent.back());
  auto order = host_.reply_order();
  // Keeps only the last 40 recorded ids, dropping any earlier replies; with exactly 40 recorded,
  // nothing is erased.
  order.erase(order.begin(), order.end() - static_cast<long>(sent.size()));
  EXPECT_EQ(order, sent);
}

TEST_F(Testhost, AMalformedLineIsAnsweredAndTheHostGoesOn) {
  // The line stops after "cmd": and cannot be parsed, so no id is read and its refusal carries id
  // null.
  host_.send_raw(R"({"id":1,"cmd":)");
  const long id = host_.send("now_iso");
  EXPECT_TRUE(host_.wait_reply(id).ok);
  bool saw_error = false;
  for (const auto& line : host_.other_lines()) saw_error = saw_error || line.starts_with(R"({"id":null,"ok":false)");
  EXPECT_TRUE(saw_error);
}

TEST_F(Testhost, EndOfInputEndsTheProcessCleanly) {
  host_.send("now_iso");
  // finish returns a raw wait status, which is why the WIFEXITED and WEXITSTATUS macros are
  // needed.
  const int status = host_.finish();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tessak
