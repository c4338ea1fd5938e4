// tessak-label: threaded

// A sync run killed outright (SIGKILL) at points of a push and of a pull of 200 notes, then
// run again: what the saved markers cover is never lost, and the next run completes with
// every note present and identical.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TempDir;
using testing::TesthostProcess;
using testing::TestRelay;

constexpr int kNotes = 200;

// Where the host is killed: at the request for which `at` holds (counted from 1 in each run,
// with the relay's label of it), while the relay holds that request back, or `after` that much
// time once the relay has answered it, wherever the host has got to by then.
struct KillPoint {
  std::string name;
  std::function<bool(int request, const std::string& label, const TestRelay::Request&)> at;
  std::chrono::microseconds after{0};
};

bool is_zombie_or_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const auto state_at = text.rfind(')');
  return state_at == std::string::npos || state_at + 2 >= text.size() || text[state_at + 2] == 'Z';
}

// Kills the test host when the relay meets the kill point. What the relay's threads use is
// shared with them, since a hook call may still be under way when the killer goes.
class Killer {
 public:
  Killer(TestRelay& relay, pid_t pid, KillPoint point) : relay_(relay), shared_(std::make_shared<Shared>()) {
    shared_->pid = pid;
    shared_->point = std::move(point);
    relay_.set_hook([shared = shared_](const std::string& label, const TestRelay::Request& request) {
      if (shared->fired || !shared->point.at(++shared->requests, label, request))
        return std::optional<TestRelay::Reply>();
      shared->fired = true;
      // Held back until the host is dead; or answered at once, the kill landing wherever the
      // host has got to after the delay.
      if (shared->point.after.count() == 0) shared->kill_now();
      else shared->arm();
      return std::optional<TestRelay::Reply>();
    });
    delayed_ = std::thread([shared = shared_] {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return shared->armed || shared->stopping; });
      if (!shared->armed) return;
      lock.unlock();
      std::this_thread::sleep_for(shared->point.after);
      shared->kill_now();
    });
  }
  ~Killer() {
    relay_.set_hook({});
    {
      std::lock_guard lock(shared_->mutex);
      shared_->stopping = true;
      shared_->changed.notify_all();
    }
    delayed_.join();
    // The host is reaped only after this: a kill under way must not reach a reused pid.
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return !shared_->fired || shared_->killed; });
  }
  bool fired() const { return shared_->fired; }

 private:
  struct Shared {
    pid_t pid = -1;
    KillPoint point;
    std::atomic<int> requests = 0;
    std::atomic<bool> fired = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool stopping = false;
    bool killed = false;

    void arm() {
      std::lock_guard lock(mutex);
      armed = true;
      changed.notify_all();
    }
    // Returns once the host is dead, so that nothing it does afterwards can count.
    void kill_now() {
      ::kill(pid, SIGKILL);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!is_zombie_or_gone(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard lock(mutex);
      killed = true;
      changed.notify_all();
    }
  };

  TestRelay& relay_;
  std::shared_ptr<Shared> shared_;
  std::thread delayed_;
};

class SyncKillTesthost : public ::testing::Test {
 protected:
  TempDir dir_;
  std::vector<std::string> env_ = testing::isolated_environment(dir_, "tester", "laptop-a");
  TestRelay relay_;
  std::unique_ptr<TesthostProcess> host_ = std::make_unique<TesthostProcess>(env_);
  std::map<std::string, std::string> written_;  // note path -> content

  fs::path notebook() const { return dir_ / "data" / "Tessak" / ".tessak" / "notebook"; }
  fs::path notes() const { return dir_ / "home" / "Tessak Notes"; }
  std::string workspace_id() { return host_->call("workspace_info", R"({"notesVaultPath":null})").value["id"]; }
  std::string run_args() const { return ordered_json{{"relayUrl", relay_.url()}, {"token", "secret-token"}}.dump(); }

  // 200 notes of about 2 KB in ten folders, recorded in the log.
  void write_notes() {
    for (int n = 0; n < kNotes; ++n) {
      const std::string path = "area-" + std::to_string(n % 10) + "/note-" + std::to_string(n) + ".md";
      std::string text = "# Note " + std::to_string(n) + "\n";
      while (text.size() < 2048) text += "Check the disk, then the queue, then page the on-call. ";
      ASSERT_TRUE(write_file_atomic(notes() / path, text));
      written_[path] = text;
    }
    const auto snapshot = host_->call("notebook_snapshot", R"({"root":""})");
    ASSERT_TRUE(snapshot.ok) << snapshot.raw;
    ASSERT_EQ(snapshot.value["added"], kNotes);
  }

  std::optional<ordered_json> saved_state() {
    const auto text = read_file_text(notebook() / "sync" / "state.json");
    if (!text) return std::nullopt;
    return ordered_json::parse(*text);
  }
  std::optional<std::string> marker(const char* name) {
    const auto state = saved_state();
    if (!state || (*state)[name].is_null()) return std::nullopt;
    return (*state)[name].get<std::string>();
  }

  // Runs the sync and kills the host at the point; then starts it again.
  void killed_run(const KillPoint& point) {
    {
      Killer killer(relay_, host_->pid(), point);
      const long id = host_->send("notebook_sync_run", run_args());
      EXPECT_THROW(host_->wait_reply(id, std::chrono::seconds(120)), std::runtime_error) << point.name;
      EXPECT_TRUE(killer.fired()) << point.name;
    }
    host_ = std::make_unique<TesthostProcess>(env_);
  }
  ordered_json completed_run() {
    const auto reply = host_->wait_reply(host_->send("notebook_sync_run", run_args()), std::chrono::seconds(120));
    EXPECT_TRUE(reply.ok) << reply.raw;
    return reply.value;
  }

  // The push marker covers only changes the relay holds.
  void expect_push_marker_acknowledged(const std::string& when) {
    const auto pushed = marker("pushMarker");
    if (!pushed) return;
    std::set<std::string> held;
    for (const auto& [id, envelope] : relay_.store(workspace_id()).changes) held.insert(id);
    for (const auto& entry : fs::directory_iterator(notebook() / "changes")) {
      const std::string id = entry.path().stem();
      if (entry.path().extension() == ".json" && id <= *pushed) {
        EXPECT_TRUE(held.contains(id)) << when << ": the marker covers " << id << " that the relay never got";
      }
    }
  }

  // Every change the pull marker covers is in the log, and its note holds what was pushed.
  void expect_pull_marker_complete(const std::string& when) {
    const auto pulled = marker("pullMarker");
    if (!pulled) return;
    for (const auto& [id, envelope] : relay_.store(workspace_id()).changes) {
      const auto change_text = read_file_text(notebook() / "changes" / (id + ".json"));
      ASSERT_TRUE(change_text) << when << ": the marker covers " << id << " that is not in the log";
      const std::string path = ordered_json::parse(*change_text)["path"];
      EXPECT_EQ(read_file_text(notes() / path).value_or("<missing>"), written_[path]) << when << ": " << path;
      if (id == *pulled) return;
    }
    ADD_FAILURE() << when << ": the pull marker names a change the relay never listed";
  }

  void expect_every_note_identical() {
    for (const auto& [path, text] : written_) EXPECT_EQ(read_file_text(notes() / path).value_or("<missing>"), text) << path;
  }
};

KillPoint at_request(int n, std::chrono::microseconds after = {}) {
  return {"request " + std::to_string(n) + (after.count() ? " and a moment" : ""),
          [n](int request, const std::string&, const TestRelay::Request&) { return request == n; }, after};
}
// The first request of that label, or of that label and a path that ends so.
KillPoint at_first(const std::string& label, std::chrono::microseconds after = {}, const std::string& path_end = "") {
  return {label + (after.count() ? " and a moment" : ""),
          [label, path_end](int, const std::string& seen, const TestRelay::Request& request) {
            return seen == label && request.path.ends_with(path_end);
          },
          after};
}

TEST_F(SyncKillTesthost, APushKilledAnywhereLosesNothingAndTheNextRunCompletes) {
  write_notes();
  // An object and an envelope per note: request 3 is the second note's object, while the first
  // note's envelope is posted but not yet saved; 200 and 301 lie past a batch of saved ones;
  // the head comes once every note is posted, the list after the head was saved.
  for (const auto& point : {at_request(3), at_request(200), at_request(131, std::chrono::microseconds(1500)),
                            at_first("put object", std::chrono::microseconds(300)), at_first("put head"),
                            at_first("list changes", std::chrono::microseconds(200))}) {
    killed_run(point);
    expect_push_marker_acknowledged(point.name);
  }
  const auto report = completed_run();
  EXPECT_TRUE(report["state"] == "idle") << report.dump();
  EXPECT_EQ(host_->call("notebook_sync_status").value["pendingLocalChanges"], 0);
  const auto store = relay_.store(workspace_id());
  std::set<std::string> held;
  for (const auto& [id, envelope] : store.changes) held.insert(id);
  EXPECT_EQ(held.size(), static_cast<std::size_t>(kNotes));
  EXPECT_EQ(store.changes.size(), static_cast<std::size_t>(kNotes));

  // What the relay holds is every note as written: a fresh notes folder pulls them all.
  fs::rename(notebook(), dir_ / "pushed-notebook");
  fs::rename(notes(), dir_ / "pushed-notes");
  fs::create_directories(notes());
  const auto pulled = completed_run();
  EXPECT_EQ(pulled["appliedNotes"], kNotes) << pulled.dump();
  expect_every_note_identical();
}

TEST_F(SyncKillTesthost, APullKilledAnywhereLosesNothingAndTheNextRunCompletes) {
  write_notes();
  ASSERT_EQ(completed_run()["pushedChanges"], kNotes);
  const auto listed = relay_.store(workspace_id()).changes;
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kNotes));
  fs::rename(notebook(), dir_ / "pushed-notebook");
  fs::rename(notes(), dir_ / "pushed-notes");
  fs::create_directories(notes());

  // The list, then an envelope and an object per note: request 2 is the first envelope, 100
  // lies inside the first batch, 300 past one saved batch; the others land while files are
  // written, flushed or the state saved, the last of them around the end of the run.
  for (const auto& point :
       {at_request(2), at_request(100), at_request(300), at_request(41, std::chrono::microseconds(700)),
        at_request(60, std::chrono::microseconds(2500)),
        at_first("get change", std::chrono::microseconds(900), listed.back().first)}) {
    killed_run(point);
    expect_pull_marker_complete(point.name);
  }
  const auto report = completed_run();
  EXPECT_TRUE(report["state"] == "idle") << report.dump();
  EXPECT_EQ(marker("pullMarker"), listed.back().first);
  expect_every_note_identical();
  // Every pulled change is in the log exactly once and reads back.
  const auto changes = host_->call("notebook_changes", R"({"limit":500})");
  ASSERT_TRUE(changes.ok) << changes.raw;
  EXPECT_EQ(changes.value.size(), static_cast<std::size_t>(kNotes));
  // Nothing was taken for a conflict: each note arrived whole or not at all. (A write cut short
  // by a kill leaves its hidden temporary file, which goes once it is old.)
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(notes())) {
    files += entry.is_regular_file() && !is_atomic_write_temp_name(entry.path().filename().string()) ? 1 : 0;
  }
  EXPECT_EQ(files, static_cast<std::size_t>(kNotes));
}

}  // namespace
}  // namespace tessak
