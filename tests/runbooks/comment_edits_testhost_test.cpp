// tessak-label: threaded

// Two installations, each with its own home and key store, on one team workspace, adding,
// replying to, resolving and deleting the comment threads of one runbook at the same moment:
// every edit answered ok is in the thread file afterwards, whatever the other installation wrote
// in between.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/lock_holder.hpp"
#include "support/two_installations.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TesthostProcess;

class CommentEditsBetweenInstallations : public testing::TwoInstallationsOnOneFolder {
 protected:
  CommentEditsBetweenInstallations() : TwoInstallationsOnOneFolder("bo") {}

  // A makes the team workspace; B is approved as the operator "Bea". Both see one notes folder.
  void SetUp() override {
    call(a_, "workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
    join_b("Bea", "operator");
    ASSERT_EQ(info(b_)["currentUserRole"], "operator");
    notes_ = notes_path(a_);
    ASSERT_EQ(notes_path(b_), notes_);
    runbook_ = notes_ + "/Runbooks/disk.md";
    ASSERT_TRUE(write_file_atomic(runbook_, "# Disk full\n\nClear the logs.\n"));
  }

  ordered_json on_runbook(ordered_json args) const {
    ordered_json all = {{"root", notes_}, {"id", runbook_}};
    all.update(args);
    return all;
  }
  long send_add(TesthostProcess& host, const std::string& body) {
    return host.send("runbooks_comment_add",
                     on_runbook({{"anchorText", "Clear the logs."}, {"anchorLine", 3}, {"anchorPrefix", nullptr},
                                 {"anchorSuffix", nullptr}, {"body", body}, {"author", body.substr(0, 1)}})
                         .dump());
  }
  long send_reply(TesthostProcess& host, const std::string& thread, const std::string& body) {
    return host.send("runbooks_comment_reply",
                     on_runbook({{"threadId", thread}, {"body", body}, {"author", body.substr(0, 1)}}).dump());
  }
  long send_resolve(TesthostProcess& host, const std::string& thread, bool resolved) {
    return host.send("runbooks_comment_resolve", on_runbook({{"threadId", thread}, {"resolved", resolved}}).dump());
  }
  long send_delete(TesthostProcess& host, const std::string& thread) {
    return host.send("runbooks_comment_delete", on_runbook({{"threadId", thread}}).dump());
  }

  fs::path comments_folder() const { return fs::path(notes_) / ".tessak" / "comments" / "runbooks"; }
  // The one thread file of the folder, the runbook's; none when there are more or none.
  std::optional<fs::path> thread_file() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(comments_folder())) {
      if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    return files.size() == 1 ? std::optional(files[0]) : std::nullopt;
  }
  // The runbook's threads as the file holds them.
  ordered_json stored_threads() const {
    const auto file = thread_file();
    if (!file) return "not one thread file";
    return ordered_json::parse(read_file_text(*file).value());
  }

  std::string notes_;
  std::string runbook_;
};

// What the answered edits say a thread must hold.
struct Expected {
  std::vector<std::string> bodies;
  bool resolved = false;
  bool deleted = false;
};

// One edit sent to one installation, and what its answer ok means for the threads.
struct Sent {
  TesthostProcess* host;
  long id;
  std::string what;
  std::function<void(const ordered_json& answer)> holds;
};

// Each round, both installations add a thread, reply to the one the other added the round before,
// resolve their own of the round before, reopen one older and delete one older still, all sent
// at once: each installation runs its edits in turn, beside the other's.
TEST_F(CommentEditsBetweenInstallations, EveryAnsweredEditOfBothInstallationsIsKept) {
  constexpr int kRounds = 20;
  struct Side {
    TesthostProcess* host;
    std::string name;
  };
  const Side sides[] = {{&a_, "A"}, {&b_, "B"}};
  std::map<std::string, std::string> thread_of;  // first body -> thread id
  std::map<std::string, Expected> expected;      // thread id -> what it must hold
  std::vector<std::string> refused;
  const auto first_body = [](const std::string& side, int round) { return side + " " + std::to_string(round); };

  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::vector<Sent>> edits(2);
    // Made first, sent together below: what one round sends depends only on earlier answers.
    std::vector<std::vector<std::function<Sent()>>> plans(2);
    for (int s = 0; s < 2; ++s) {
      const Side& side = sides[s];
      const Side& other = sides[1 - s];
      auto& plan = plans[s];
      const auto body = first_body(side.name, round);
      plan.push_back([&, body, host = side.host] {
        return Sent{host, send_add(*host, body), "add " + body, [&, body](const ordered_json& answer) {
                      for (const auto& thread : answer) {
                        if (thread["messages"][0]["body"] == body) {
                          thread_of[body] = thread["id"];
                          expected[thread["id"]].bodies = {body};
                        }
                      }
                    }};
      });
      if (const auto to = thread_of.find(first_body(other.name, round - 1)); to != thread_of.end()) {
        const std::string thread = to->second;
        const std::string reply = side.name + " replies to " + to->first;
        plan.push_back([&, thread, reply, host = side.host] {
          return Sent{host, send_reply(*host, thread, reply), "reply " + reply,
                      [&, thread, reply](const ordered_json&) { expected[thread].bodies.push_back(reply); }};
        });
      }
      const auto own = [&](int back) -> std::optional<std::string> {
        const auto found = thread_of.find(first_body(side.name, round - back));
        return found == thread_of.end() ? std::nullopt : std::optional(found->second);
      };
      const auto resolve = [&](const std::string& thread, bool resolved) {
        plan.push_back([&, thread, resolved, host = side.host] {
          return Sent{host, send_resolve(*host, thread, resolved), "resolve " + thread,
                      [&, thread, resolved](const ordered_json&) { expected[thread].resolved = resolved; }};
        });
      };
      if (const auto thread = own(1)) resolve(*thread, true);
      if (const auto thread = own(2); thread && round % 2 == 0) resolve(*thread, false);
      if (const auto thread = own(3); thread && round % 3 == 0) {
        plan.push_back([&, thread = *thread, host = side.host] {
          return Sent{host, send_delete(*host, thread), "delete " + thread,
                      [&, thread](const ordered_json&) { expected[thread].deleted = true; }};
        });
      }
    }
    for (std::size_t step = 0; step < std::max(plans[0].size(), plans[1].size()); ++step) {
      for (int s = 0; s < 2; ++s) {
        if (step < plans[s].size()) edits[s].push_back(plans[s][step]());
      }
    }
    for (auto& side_edits : edits) {
      for (const auto& edit : side_edits) {
        const auto reply = edit.host->wait_reply(edit.id);
        if (reply.ok) {
          edit.holds(reply.value);
        } else {
          refused.push_back(edit.what + ": " + reply.error());
        }
      }
    }
  }

  // Nothing may be refused: each edit found what the earlier answers said is there.
  EXPECT_EQ(refused, std::vector<std::string>{});
  const auto stored = stored_threads();
  ASSERT_TRUE(stored.is_array()) << stored;
  std::vector<std::string> lost;
  std::size_t kept = 0;
  for (const auto& [id, thread] : expected) {
    std::vector<ordered_json> found;
    for (const auto& on_disk : stored) {
      if (on_disk["id"] == id) found.push_back(on_disk);
    }
    if (thread.deleted) {
      if (!found.empty()) lost.push_back("deletion of " + thread.bodies[0]);
      continue;
    }
    ++kept;
    if (found.size() != 1) {
      lost.push_back("thread " + thread.bodies[0] + " (" + std::to_string(found.size()) + " times)");
      continue;
    }
    std::vector<std::string> bodies;
    for (const auto& message : found[0]["messages"]) bodies.push_back(message["body"]);
    if (bodies != thread.bodies) lost.push_back("messages of " + thread.bodies[0] + ": " + found[0]["messages"].dump());
    if (found[0]["resolved"] != thread.resolved) lost.push_back("resolve of " + thread.bodies[0]);
  }
  EXPECT_EQ(lost, std::vector<std::string>{}) << lost.size() << " answered edits lost of " << expected.size()
                                              << " threads";
  EXPECT_EQ(stored.size(), kept) << "threads no answer made";
  EXPECT_EQ(expected.size(), 2u * kRounds);

  // Both installations read what the file holds, and go on editing it.
  EXPECT_EQ(call(a_, "runbooks_comments", on_runbook(ordered_json::object())), stored);
  EXPECT_EQ(call(b_, "runbooks_comments", on_runbook(ordered_json::object())), stored);
  const auto after = a_.wait_reply(send_add(a_, "A after"));
  ASSERT_TRUE(after.ok) << after.raw;
  const auto replied = b_.wait_reply(send_reply(b_, after.value.back()["id"], "B after"));
  ASSERT_TRUE(replied.ok) << replied.raw;
  EXPECT_EQ(replied.value.back()["messages"].size(), 2u);
  EXPECT_EQ(replied.value.size(), kept + 1);

  // Every change recorded names the thread file; the lock beside it is no note and no change.
  for (auto* host : {&a_, &b_}) {
    const auto snapshot = host->call("notebook_snapshot", ordered_json{{"root", notes_}}.dump());
    ASSERT_TRUE(snapshot.ok) << snapshot.raw;
    EXPECT_EQ(snapshot.raw.find("threads.lock"), std::string::npos);
    const auto tree = host->call("notes_tree", ordered_json{{"root", notes_}}.dump());
    ASSERT_TRUE(tree.ok) << tree.raw;
    EXPECT_EQ(tree.raw.find(".tessak"), std::string::npos) << tree.raw;
    const auto recorded_path = ".tessak/comments/runbooks/" + thread_file().value().filename().string();
    for (const auto& change : call(*host, "notebook_changes", {{"limit", 500}})) {
      if (change["kind"] == "comment.upsert") {
        EXPECT_EQ(change["path"], recorded_path);
      }
      EXPECT_EQ(change.dump().find("threads.lock"), std::string::npos) << change;
    }
  }
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// A holder that keeps the threads' lock (another installation stopped in the middle of an edit)
// makes an edit wait, then refuses it with the file untouched; once it lets go, edits go on.
TEST_F(CommentEditsBetweenInstallations, AnEditWaitsForTheLockAndIsRefusedWhileItIsKept) {
  const auto first = a_.wait_reply(send_add(a_, "A first"));
  ASSERT_TRUE(first.ok) << first.raw;
  const auto lock = comments_folder() / ".threads.lock";
  ASSERT_TRUE(fs::is_regular_file(lock));
  const auto before = stored_threads();

  auto holder = std::make_unique<testing::LockHolder>(lock);
  const auto refused = b_.wait_reply(send_add(b_, "B refused"));
  ASSERT_FALSE(refused.ok) << refused.raw;
  EXPECT_EQ(refused.error(), "a comment file of the notes folder is being changed by another process: " + lock.string() +
                                 " is still held after 2 s; try again");
  EXPECT_EQ(stored_threads(), before);

  // Let go while the next edit waits: it lands.
  const long waiting = b_.send("runbooks_comment_reply",
                               on_runbook({{"threadId", first.value[0]["id"]}, {"body", "B waited"}, {"author", "B"}}).dump());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  holder.reset();
  const auto landed = b_.wait_reply(waiting);
  ASSERT_TRUE(landed.ok) << landed.raw;
  EXPECT_EQ(stored_threads()[0]["messages"].back()["body"], "B waited");
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

}  // namespace
}  // namespace tessak
