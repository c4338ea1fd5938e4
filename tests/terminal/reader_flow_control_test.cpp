// tessak-label: threaded

// A terminal reader against a sink whose consumer lags: the reader stops reading at the bound
// (so the child blocks on its own terminal), goes on when the consumer catches up, and never
// keeps a closed session alive.
#include <chrono>
#include <thread>

#include "common/flow_window.hpp"
#include "terminal/terminal_fixture.hpp"

namespace tessak {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBound = 64 * 1024;

// Counts output into a window that only the test empties, as a page that stopped painting.
class LaggingSink final : public EventSink {
 public:
  void emit(std::string name, nlohmann::ordered_json payload) override {
    if (name == "pty://output") {
      const auto bytes = payload["data"].get<std::string>().size();
      window.charge(bytes);
      total_ += bytes;
    } else if (name == "pty://exit") {
      ++exits_;
    }
  }
  void wait_for_room(const std::function<bool()>& give_up) override { window.wait_for_room(give_up, 20ms); }

  std::size_t total() const { return total_; }
  int exits() const { return exits_; }

  FlowWindow window{kBound};

 private:
  std::atomic<std::size_t> total_{0};
  std::atomic<int> exits_{0};
};

template <class Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + testing::kEventTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

class PtyFlowControl : public testing::TerminalFixture {
 protected:
  std::shared_ptr<LaggingSink> sink_ = std::make_shared<LaggingSink>();

  void open_flood(const std::string& id) {
    ASSERT_TRUE(spawn_pty_session(state_.pty_sessions, pty_events(sink_), id,
                                  SessionCommand{"/bin/sh", {"-c", "yes 0123456789abcdefghijklmnopqrstuvwxyz"}, {}}, 80, 24));
  }
};

TEST_F(PtyFlowControl, ReaderStopsAtTheBoundAndGoesOnWhenTheConsumerCatchesUp) {
  open_flood("flood");
  ASSERT_TRUE(eventually([&] { return sink_->window.in_flight() >= kBound; }));

  std::this_thread::sleep_for(200ms);
  const auto stalled = sink_->total();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sink_->total(), stalled) << "the reader went on reading past a full window";
  // At most one read beyond the bound is ever outstanding.
  EXPECT_LT(sink_->window.in_flight(), kBound + 8192 + 1);

  sink_->window.release(sink_->window.in_flight());
  EXPECT_TRUE(eventually([&] { return sink_->total() > stalled + kBound / 2; }));
}

TEST_F(PtyFlowControl, ClosingASessionWhoseReaderWaitsEndsItWithOneExit) {
  open_flood("stuck");
  ASSERT_TRUE(eventually([&] { return sink_->window.in_flight() >= kBound; }));
  const pid_t pid = pid_of("stuck");

  close_session(*state_.pty_sessions, "stuck");
  EXPECT_TRUE(eventually([&] { return sink_->exits() == 1; }));
  EXPECT_TRUE(testing::wait_until_gone(pid));
  EXPECT_EQ(session_count(), 0u);
}

TEST(FlowWindow, WaitsOnlyWhileFullAndWakesOnReleaseOrGivingUp) {
  FlowWindow window(100);
  window.charge(99);
  window.wait_for_room([] { return false; });  // below the bound: no wait

  window.charge(1);
  std::thread consumer([&] {
    std::this_thread::sleep_for(50ms);
    window.release(60);
  });
  const auto started = std::chrono::steady_clock::now();
  window.wait_for_room([] { return false; }, 10ms);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 40ms);
  EXPECT_EQ(window.in_flight(), 40u);
  consumer.join();

  window.charge(500);
  std::atomic<int> asked{0};
  window.wait_for_room([&] { return ++asked >= 3; }, 5ms);
  EXPECT_EQ(asked.load(), 3);

  window.release(10'000);  // more than is in flight: the window is simply empty
  EXPECT_EQ(window.in_flight(), 0u);
}

}  // namespace
}  // namespace tessak
