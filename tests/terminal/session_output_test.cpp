// tessak-label: threaded

// The terminal hands its output to a typed sink, with no event names or JSON of its own; a sink
// that fails never keeps a session from ending.
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "terminal/session_output.hpp"
#include "terminal/terminal_fixture.hpp"

namespace tessak {
namespace {

// Keeps the text and the end per session; its output fails while `failing` is set.
class TypedSink final : public SessionOutput {
 public:
  explicit TypedSink(bool failing) : failing_(failing) {}

  void on_output(const std::string& session_id, std::string text) override {
    std::lock_guard lock(mutex_);
    ++pieces_;
    if (failing_) throw std::runtime_error("the page is gone");
    texts_[session_id] += text;
  }
  void on_exit(const std::string& session_id, std::optional<int> exit_code) override {
    std::lock_guard lock(mutex_);
    exits_[session_id].push_back(exit_code);
    changed_.notify_all();
  }

  // The session's ends once one is in; empty when the guard time ran out.
  std::vector<std::optional<int>> wait_for_exit(const std::string& session_id) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, testing::kEventTimeout, [&] { return exits_.contains(session_id); });
    return exits_[session_id];
  }
  std::string text_of(const std::string& session_id) {
    std::lock_guard lock(mutex_);
    return texts_[session_id];
  }
  int pieces() {
    std::lock_guard lock(mutex_);
    return pieces_;
  }

 private:
  const bool failing_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, std::vector<std::optional<int>>> exits_;
  int pieces_ = 0;
};

class TerminalSessionOutput : public testing::TerminalFixture {};

TEST_F(TerminalSessionOutput, TextAndExitCodeReachTheSinkAsTheyAre) {
  const auto sink = std::make_shared<TypedSink>(false);
  ASSERT_TRUE(spawn_pty_session(state_.pty_sessions, sink, "typed",
                                SessionCommand{"/bin/sh", {"-c", "printf 'caf\\303\\251 \\342\\202\\254'; exit 3"}, {}},
                                80, 24));
  EXPECT_EQ(sink->wait_for_exit("typed"), (std::vector<std::optional<int>>{3}));
  EXPECT_EQ(sink->text_of("typed"), "caf\u00e9 \u20ac");
  EXPECT_EQ(session_count(), 0u);
}

TEST_F(TerminalSessionOutput, ASinkThatFailsStillHearsTheEndAndTheSessionGoes) {
  const auto sink = std::make_shared<TypedSink>(true);
  ASSERT_TRUE(spawn_pty_session(state_.pty_sessions, sink, "failing",
                                SessionCommand{"/bin/sh", {"-c", "echo one; sleep 0.1; echo two; exit 4"}, {}}, 80, 24));
  EXPECT_EQ(sink->wait_for_exit("failing"), (std::vector<std::optional<int>>{4}));
  EXPECT_GE(sink->pieces(), 1);
  EXPECT_EQ(session_count(), 0u);
  const auto write = write_to_session(*state_.pty_sessions, "failing", "x");
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error().text(), "not found: session failing");
}

}  // namespace
}  // namespace tessak
