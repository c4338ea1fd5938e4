// tessak-label: threaded

// The notebook sync through the test host against the loopback test relay: what the relay receives,
// the signed head, pulls into a fresh notes folder, conflict copies, resuming, refusals and a relay
// that lies.
#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/crypto/ed25519.hpp"
#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "sync/relay_client.hpp"
#include "sync/sync_state.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TempDir;
using testing::TesthostProcess;
using testing::TestRelay;

class SyncTesthost : public ::testing::Test {
 protected:
  TempDir dir_;
  std::vector<std::string> env_ = testing::isolated_environment(dir_, "tester", "laptop-a");
  TestRelay relay_;
  TesthostProcess host_{env_};

  fs::path workspace() const { return dir_ / "data" / "Tessak"; }
  fs::path notebook() const { return workspace() / ".tessak" / "notebook"; }
  fs::path notes() const { return dir_ / "home" / "Tessak Notes"; }

  std::string workspace_id() {
    const auto info = host_.call("workspace_info", R"({"notesVaultPath":null})");
    return info.value["id"].get<std::string>();
  }

  void write_note(const std::string& path, const std::string& text) {
    ASSERT_TRUE(write_file_atomic(notes() / path, text));
  }
  std::string read_note(const std::string& path) { return read_file_text(notes() / path).value_or("<missing>"); }

  ordered_json snapshot() {
    const auto reply = host_.call("notebook_snapshot", R"({"root":""})");
    EXPECT_TRUE(reply.ok) << reply.raw;
    return reply.value;
  }

  TesthostProcess::Reply sync(const std::string& token = "secret-token") {
    return host_.call("notebook_sync_run",
                      ordered_json{{"relayUrl", relay_.url()}, {"token", token}}.dump());
  }
  ordered_json synced() {
    const auto reply = sync();
    EXPECT_TRUE(reply.ok) << reply.raw;
    return reply.value;
  }

  ordered_json state() { return ordered_json::parse(read_file_text(notebook() / "sync" / "state.json").value()); }

  std::vector<std::string> change_files() {
    std::vector<std::string> names;
    if (!fs::exists(notebook() / "changes")) return names;
    for (const auto& entry : fs::directory_iterator(notebook() / "changes")) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
  }

  // Puts this installation's notebook history and notes aside, so that the next run behaves
  // like a second device of the same workspace pulling into an empty notes folder.
  void become_fresh_device(const std::string& aside) {
    fs::rename(notebook(), dir_ / (aside + "-notebook"));
    fs::rename(notes(), dir_ / (aside + "-notes"));
    fs::create_directories(notes());
  }
};

std::string report(int pushed, int objects, int pulled, int applied, const std::string& state = "idle") {
  return ordered_json{{"state", state},           {"pushedChanges", pushed}, {"pushedObjects", objects},
                      {"pulledChanges", pulled},  {"appliedNotes", applied}, {"conflicts", ordered_json::array()},
                      {"message", nullptr}}
      .dump();
}

TEST_F(SyncTesthost, PushSendsOnlySealedContentInOrderAndASignedHead) {
  write_note("ops/db.md", "the database password lives in the vault");
  write_note("runbook.md", "restart the frobnicator");
  EXPECT_EQ(snapshot()["added"], 2);
  const auto changes = change_files();
  ASSERT_EQ(changes.size(), 2u);

  EXPECT_EQ(synced().dump(), report(2, 2, 0, 0));
  const std::string ws = "/v1/workspaces/" + workspace_id();
  const auto lines = relay_.request_lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0].starts_with("PUT " + ws + "/objects/sha256:")) << lines[0];
  EXPECT_EQ(lines[1], "POST " + ws + "/changes");
  EXPECT_TRUE(lines[2].starts_with("PUT " + ws + "/objects/sha256:")) << lines[2];
  EXPECT_EQ(lines[3], "POST " + ws + "/changes");
  EXPECT_TRUE(lines[4].starts_with("PUT " + ws + "/heads/dev_")) << lines[4];
  EXPECT_EQ(lines[4].size(), ("PUT " + ws + "/heads/dev_").size() + 16);
  EXPECT_EQ(lines[5], "GET " + ws + "/changes");
  for (const auto& request : relay_.requests()) {
    for (const std::string clear : {"database password", "frobnicator", "ops/db.md", "runbook.md", "note.upsert"}) {
      EXPECT_EQ(request.body.find(clear), std::string::npos) << request.path;
      EXPECT_EQ(request.path.find(clear), std::string::npos) << request.path;
    }
    EXPECT_EQ(request.authorization, "Bearer secret-token");
    // Nothing beyond the token, the content type of the JSON uploads and what HTTP itself needs.
    std::vector<std::string> expected = {"accept", "authorization", "host"};
    if (request.method != "GET") expected = {"accept", "authorization", "content-length", "host"};
    if (request.method == "POST" || request.path.find("/heads/") != std::string::npos)
      expected = {"accept", "authorization", "content-length", "content-type", "host"};
    EXPECT_EQ(request.header_names, expected) << request.method << " " << request.path;
  }
  const auto posted = ordered_json::parse(relay_.requests()[1].body);
  EXPECT_EQ(posted["format"], "tessak.sync.change.v1");
  EXPECT_EQ(posted["changeId"].get<std::string>() + ".json", changes[0]);

  // The head verifies with the device's published signing key over its seven members.
  const auto store = relay_.store(workspace_id());
  ASSERT_EQ(store.heads.size(), 1u);
  const auto& [device_id, head_text] = *store.heads.begin();
  auto head = ordered_json::parse(head_text);
  EXPECT_EQ(head["seq"], 1);
  EXPECT_EQ(head["headChange"].get<std::string>() + ".json", changes[1]);
  const auto identity =
      ordered_json::parse(read_file_text(workspace() / ".tessak" / "devices" / (device_id + ".json")).value());
  const auto public_key = decode_base64(identity["signingPublicKey"].get<std::string>()).value();
  const auto signature = decode_base64(head["signature"].get<std::string>()).value();
  head.erase("signature");
  const std::string signed_text = head.dump();
  EXPECT_TRUE(ed25519_verify(public_key, {reinterpret_cast<const std::uint8_t*>(signed_text.data()), signed_text.size()},
                             signature));

  const auto saved = state();
  EXPECT_EQ(saved["pushMarker"].get<std::string>() + ".json", changes[1]);
  EXPECT_EQ(saved["pullMarker"], saved["pushMarker"]);
  EXPECT_EQ(saved["headSeq"], 1);
  const auto status = host_.call("notebook_sync_status").value;
  EXPECT_EQ(status["pendingLocalChanges"], 0);
  EXPECT_EQ(status["lastSyncedAt"], saved["updatedAt"]);

  // Nothing new: nothing posted, the head put again with the next number.
  relay_.clear_requests();
  EXPECT_EQ(synced().dump(), report(0, 0, 0, 0));
  EXPECT_EQ(relay_.request_lines().size(), 2u);
  EXPECT_EQ(state()["headSeq"], 2);
}

TEST_F(SyncTesthost, PullIntoAFreshNotesFolderAndConflictCopies) {
  write_note("ops/db.md", "from laptop a");
  write_note("b.md", "second note");
  snapshot();
  synced();
  const auto pushed_first = change_files().front();

  become_fresh_device("device-a");
  write_note("ops/db.md", "edited here first");
  const auto pulled = synced();
  EXPECT_EQ(pulled["state"], "conflicted");
  EXPECT_EQ(pulled["pulledChanges"], 2);
  EXPECT_EQ(pulled["appliedNotes"], 2);
  ASSERT_EQ(pulled["conflicts"].size(), 1u);
  const std::string copy = pulled["conflicts"][0];
  EXPECT_TRUE(copy.starts_with("ops/db (conflict from laptop-a at ")) << copy;
  EXPECT_EQ(copy.find(':'), std::string::npos);
  EXPECT_EQ(read_note("ops/db.md"), "edited here first");
  EXPECT_EQ(read_note(copy), "from laptop a");
  EXPECT_EQ(read_note("b.md"), "second note");
  // The pulled changes join the log under the other device's id and are never pushed back.
  EXPECT_EQ(change_files().size(), 2u);
  EXPECT_EQ(change_files().front(), pushed_first);
  EXPECT_EQ(host_.call("notebook_sync_status").value["pendingLocalChanges"], 0);
  EXPECT_EQ(synced().dump(), report(0, 0, 0, 0));
}

TEST_F(SyncTesthost, ARunStoppedHalfWayResumesWithoutPostingTwice) {
  for (int i = 0; i < 3; ++i) write_note("n" + std::to_string(i) + ".md", "note " + std::to_string(i));
  snapshot();
  relay_.fail_after("post change", 1, 503);
  const auto stopped = synced();
  EXPECT_EQ(stopped["state"], "offline");
  EXPECT_EQ(stopped["message"], "relay offline: post change: HTTP 503");
  EXPECT_EQ(stopped["pushedChanges"], 1);
  EXPECT_EQ(state()["pushMarker"].get<std::string>() + ".json", change_files()[0]);
  EXPECT_EQ(host_.call("notebook_sync_status").value["pendingLocalChanges"], 2);

  relay_.clear_failures();
  relay_.clear_requests();
  EXPECT_EQ(synced().dump(), report(2, 2, 0, 0));
  const auto posts = std::ranges::count_if(relay_.request_lines(), [](const std::string& l) { return l.starts_with("POST"); });
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(relay_.store(workspace_id()).changes.size(), 3u);
}

// Two runs asked for at once (a click and the timer): the second waits for the first, so
// nothing is posted twice and the head number only grows.
TEST_F(SyncTesthost, TwoRunsAtOnceTakeTurns) {
  for (int i = 0; i < 4; ++i) write_note("n" + std::to_string(i) + ".md", "note " + std::to_string(i));
  snapshot();
  // Slow enough that the second run is asked for while the first is still pushing.
  relay_.set_hook([](const std::string& label, const TestRelay::Request&) {
    if (label == "put object") std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::optional<TestRelay::Reply>();
  });
  const std::string args = ordered_json{{"relayUrl", relay_.url()}, {"token", "secret-token"}}.dump();
  const long first = host_.send("notebook_sync_run", args);
  const long second = host_.send("notebook_sync_run", args);
  const auto first_report = host_.wait_reply(first).value;
  const auto second_report = host_.wait_reply(second).value;
  // Whichever of the two got in first pushed everything.
  EXPECT_EQ((std::set<std::string>{first_report.dump(), second_report.dump()}),
            (std::set<std::string>{report(4, 4, 0, 0), report(0, 0, 0, 0)}));
  const auto posts = std::ranges::count_if(relay_.request_lines(), [](const std::string& l) { return l.starts_with("POST"); });
  EXPECT_EQ(posts, 4);
  EXPECT_EQ(state()["headSeq"], 2);
  EXPECT_EQ(ordered_json::parse(relay_.store(workspace_id()).heads.begin()->second)["seq"], 2);

  relay_.set_hook({});
  EXPECT_EQ(synced().dump(), report(0, 0, 0, 0));
  EXPECT_EQ(state()["headSeq"], 3);
}

TEST_F(SyncTesthost, RefusalsAndRelayStates) {
  const auto run = [&](const std::string& url, const std::string& token) {
    return host_.call("notebook_sync_run", ordered_json{{"relayUrl", url}, {"token", token}}.dump()).error();
  };
  EXPECT_EQ(run("relay.example", "t"), "network error: relay error: relay URL must start with http:// or https://");
  EXPECT_EQ(run("http://a", "t"), "network error: relay error: relay URL is missing a host");
  EXPECT_EQ(run(relay_.url(), "secret\r\nX-Injected: 1"), "network error: relay error: relay token must not contain line breaks");
  EXPECT_EQ(host_.call("notebook_sync_run", R"({"relayUrl":"http://x"})").error(),
            "invalid args `token` for command `notebook_sync_run`: command notebook_sync_run missing required key token");
  EXPECT_TRUE(relay_.requests().empty());

  const auto denied = sync("wrong");
  EXPECT_EQ(denied.value["state"], "auth_required");
  EXPECT_EQ(denied.value["message"], "relay auth required: list changes: HTTP 401");
  EXPECT_FALSE(fs::exists(notebook() / "sync" / "state.json"));

  relay_.refuse_heads = true;
  write_note("a.md", "a");
  snapshot();
  auto refused = ordered_json::parse(report(1, 1, 0, 0));
  refused["message"] = "the relay refused the head (seq 1)";
  EXPECT_EQ(synced().dump(), refused.dump());
  EXPECT_EQ(state()["headSeq"], 0);

  const auto incoming = host_.call("notebook_apply_incoming_note",
                                   R"({"root":"","path":"in/x.md","content":"hi","deviceLabel":"box"})");
  EXPECT_EQ(incoming.value.dump(), R"({"action":"written","conflictCopyPath":null})");
  EXPECT_EQ(read_note("in/x.md"), "hi");

  const auto probe = host_.call("relay_validate_config", ordered_json{{"url", relay_.url()}}.dump());
  EXPECT_EQ(probe.value.dump(), R"({"reachable":true,"compatible":true,"protocol":"tessak.relay","version":"1.3.0"})");
  EXPECT_EQ(host_.call("relay_validate_config", R"({"url":"https://"})").error(), "relay URL is missing a host");

  // A lock that cannot be taken names its file.
  const auto lock = notebook() / "sync" / "state.lock";
  fs::remove(lock);
  fs::create_directories(lock);
  EXPECT_EQ(sync().error(), "io error: cannot lock " + lock.string() + ": Is a directory (os error 21)");
}

// Every relay answer is read only up to its bound: beyond it the run ends "offline" with the
// HTTP client's reason, nothing is applied, the host answers the next command, and the same
// pull succeeds once the relay answers within bounds.
TEST_F(SyncTesthost, OversizedRelayAnswersEndTheRunOffline) {
  write_note("ops/db.md", "the real content");
  snapshot();
  synced();
  become_fresh_device("device-a");

  std::string zeros;
  for (int i = 0; i < 4096; ++i) zeros += "0,";
  struct Case {
    std::string label;
    TestRelay::Reply reply;
    std::string message_end;
  };
  const std::vector<Case> cases = {
      {"list changes", {200, R"({"changes":[)", std::string(64 * 1024, ' '), std::size_t{20} << 20},
       "): the body is larger than 16 MiB"},
      {"list changes", {200, R"({"changes":[)", zeros, std::size_t{4} << 20},
       "more than 1000000 values at line 1 column 2000009"},
      {"get change", {200, "{", std::string(64 * 1024, ' '), std::size_t{2} << 20}, "): the body is larger than 1 MiB"},
      {"get object", {200, "x", std::string(1 << 20, 'x'), std::size_t{300} << 20}, "): the body is larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The hook holds its own copy: the relay's threads may still be sending a case's answer
    // when the loop has moved on.
    relay_.set_hook([c](const std::string& label, const TestRelay::Request&) -> std::optional<TestRelay::Reply> {
      if (label == c.label) return c.reply;
      return std::nullopt;
    });
    const auto ended = synced();
    EXPECT_EQ(ended["state"], "offline");
    const std::string message = ended["message"];
    EXPECT_TRUE(message.starts_with("relay offline: ") && message.ends_with(c.message_end)) << message;
    EXPECT_EQ(ended["appliedNotes"], 0);
    EXPECT_EQ(read_note("ops/db.md"), "<missing>");
    EXPECT_TRUE(host_.call("notebook_sync_status").ok);
  }
  relay_.set_hook(nullptr);
  EXPECT_EQ(synced().dump(), report(0, 0, 1, 1));
  EXPECT_EQ(read_note("ops/db.md"), "the real content");
}

// The relay would store an object of any size, but every device refuses to pull one above the
// bound: this device refuses to push it, before anything of its change is sent. The change
// waits and is refused again at the next run; the change before it goes.
TEST_F(SyncTesthost, PushRefusesAnObjectOtherDevicesWouldNotPull) {
  write_note("before.md", "before");
  snapshot();
  // Sealed, the content gets a 12-byte nonce before it and a 16-byte tag after it: one byte
  // more than the bound. Written without the atomic write's flush, which costs seconds here.
  fs::create_directories(notes() / "big");
  std::ofstream(notes() / "big" / "over.md", std::ios::binary) << std::string(kMaxRelayObjectBytes - 12 - 16 + 1, 'b');
  snapshot();
  write_note("after.md", "after");
  snapshot();
  const auto changes = change_files();
  ASSERT_EQ(changes.size(), 3u);

  auto refused = ordered_json::parse(report(1, 1, 0, 0, "error"));
  refused["message"] =
      "relay error: put object: big/over.md: the sealed object is larger than 64 MiB, the most other devices pull";
  EXPECT_EQ(synced().dump(), refused.dump());
  const std::string ws = "/v1/workspaces/" + workspace_id();
  const auto lines = relay_.request_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("PUT " + ws + "/objects/sha256:")) << lines[0];
  EXPECT_EQ(lines[1], "POST " + ws + "/changes");
  EXPECT_EQ(state()["pushMarker"].get<std::string>() + ".json", changes[0]);

  relay_.clear_requests();
  refused["pushedChanges"] = 0;
  refused["pushedObjects"] = 0;
  EXPECT_EQ(synced().dump(), refused.dump());
  EXPECT_TRUE(relay_.requests().empty());
  const auto store = relay_.store(workspace_id());
  EXPECT_EQ(store.changes.size(), 1u);
  EXPECT_EQ(store.objects.size(), 1u);
  EXPECT_EQ(state()["pushMarker"].get<std::string>() + ".json", changes[0]);
  EXPECT_TRUE(host_.call("notebook_sync_status").ok);
}

std::string pending_message(const std::string& reason) {
  return "1 pulled change pending, tried again at every run: " + reason;
}

TEST_F(SyncTesthost, AHostileRelayCannotWriteOrSubstitute) {
  write_note("ops/db.md", "the real content");
  snapshot();
  // A change whose object id is right but whose content hash is not, sealed by a device.
  write_note("forged.md", "forged content");
  snapshot();
  const auto forged_file = notebook() / "changes" / change_files().back();
  auto forged = ordered_json::parse(read_file_text(forged_file).value());
  ASSERT_EQ(forged["path"], "forged.md");
  forged["contentHash"] = "sha256:" + std::string(64, '0');
  ASSERT_TRUE(write_file_atomic(forged_file, forged.dump(2)));
  synced();
  const auto ws = workspace_id();
  const auto honest = relay_.store(ws);
  ASSERT_EQ(honest.changes.size(), 2u);
  const auto [id, envelope] = honest.changes[0];
  ASSERT_EQ(id, change_files()[0].substr(0, 54));
  const auto& forged_change = honest.changes[1];
  become_fresh_device("device-a");

  const auto flip = [](std::string text, std::size_t at) {
    text[at] = text[at] == 'A' ? 'B' : 'A';
    return text;
  };
  auto renamed_envelope = ordered_json::parse(envelope);
  renamed_envelope["changeId"] = "chg_20260101000000000_0123456789abcdef0123456789abcdef";
  const std::string other_id = renamed_envelope["changeId"];
  // The object of the first change, by its relay id.
  std::string object_id;
  for (const auto& request : relay_.requests()) {
    if (request.method == "PUT" && request.path.find("/objects/") != std::string::npos && object_id.empty())
      object_id = request.path.substr(request.path.find("/objects/") + 9);
  }
  const auto& object = honest.objects.at(object_id);
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> changes;
    std::map<std::string, std::string> objects;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"hostile ids", {{"../../../outside", envelope}, {"chg_x/../../y", envelope}}, honest.objects,
       "skipped 2 listed ids that are not change ids"},
      {"a hostile id", {{"../../../outside", envelope}}, honest.objects, "skipped 1 listed id that is not a change id"},
      {"listed id differs from the envelope", {{other_id, envelope}}, honest.objects,
       pending_message("the relay answered another change than it listed")},
      {"envelope claims another id", {{other_id, renamed_envelope.dump()}}, honest.objects,
       pending_message("crypto error: change envelope id does not match its sealed payload")},
      {"tampered envelope", {{id, flip(envelope, envelope.size() - 10)}}, honest.objects,
       pending_message("crypto error: change decrypt failed (wrong key or tampered)")},
      {"tampered object", {{id, envelope}}, {{object_id, flip(object, 20)}},
       pending_message("a pulled object does not match its id")},
      {"truncated object", {{id, envelope}}, {{object_id, object.substr(0, 8)}},
       pending_message("a pulled object does not match its id")},
      // Sealed so by a member device, under its hash: no relay could have made it, and no device
      // will ever take it.
      {"content hash false, object id right", {forged_change}, honest.objects,
       "skipped 1 pulled change that no device can apply: a pulled object does not match the change's content hash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(notebook());
    relay_.replace_store(ws, TestRelay::Store{c.changes, c.objects, {}});
    const auto result = synced();
    EXPECT_EQ(result["state"], "idle");
    EXPECT_EQ(result["appliedNotes"], 0);
    EXPECT_EQ(result["message"], c.message) << result.dump();
    EXPECT_TRUE(fs::is_empty(notes()));
    EXPECT_TRUE(change_files().empty());
    EXPECT_FALSE(fs::exists(notebook() / "objects"));
    EXPECT_FALSE(fs::exists(dir_ / "outside"));
  }
}

// What a relay gets wrong once, and a note that cannot be written yet, is fetched again at the
// next run and arrives then; the change after it arrives at once.
TEST_F(SyncTesthost, AChangeThatDoesNotApplyOnceArrivesAtTheNextRun) {
  write_note("ops/first.md", "first note");
  snapshot();
  write_note("later.md", "later note");
  snapshot();
  synced();
  const auto ws = workspace_id();
  const auto honest = relay_.store(ws);
  ASSERT_EQ(honest.changes.size(), 2u);
  const auto& [first_id, first_envelope] = honest.changes[0];
  const auto& second_envelope = honest.changes[1].second;
  become_fresh_device("device-a");

  struct Case {
    std::string name;
    std::string label;  // the request answered wrongly once
    std::function<std::string(const std::string& body)> wrong;
    std::string message;
  };
  const auto flipped = [](std::string body) {
    body[body.size() - 20] = body[body.size() - 20] == 'A' ? 'B' : 'A';
    return body;
  };
  const std::vector<Case> cases = {
      {"tampered blob", "get object", flipped, pending_message("a pulled object does not match its id")},
      {"envelope that does not open", "get change", flipped,
       pending_message("crypto error: change decrypt failed (wrong key or tampered)")},
      {"another change than listed", "get change", [&](const std::string&) { return second_envelope; },
       pending_message("the relay answered another change than it listed")},
      {"a local file where the note's folder goes", "", {},
       pending_message("ops/first.md: io error: Not a directory (os error 20)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(notebook());
    fs::remove_all(notes());
    fs::create_directories(notes());
    relay_.replace_store(ws, honest);
    int wrong_answers = 0;
    relay_.set_hook([&](const std::string& label, const TestRelay::Request& request) -> std::optional<TestRelay::Reply> {
      if (label != c.label || wrong_answers > 0) return std::nullopt;
      // The first change's request: its envelope by its id, or the first object asked for.
      if (label == "get change" && !request.path.ends_with(first_id)) return std::nullopt;
      ++wrong_answers;
      std::string right = first_envelope;
      for (const auto& [object_id, blob] : honest.objects) {
        if (request.path.ends_with(object_id)) right = blob;
      }
      return TestRelay::Reply{200, c.wrong(right)};
    });
    if (c.label.empty()) {
      ASSERT_TRUE(write_file_atomic(notes() / "ops", "a file where the folder goes"));
    }

    const auto first = synced();
    EXPECT_EQ(first["message"], c.message) << first.dump();
    EXPECT_EQ(first["state"], "idle");
    EXPECT_EQ(host_.call("notebook_sync_status").value["pendingPulledChanges"], 1);
    EXPECT_EQ(first["appliedNotes"], 1);
    EXPECT_EQ(read_note("later.md"), "later note");
    EXPECT_EQ(read_note("ops/first.md"), "<missing>");
    if (c.label.empty()) fs::remove(notes() / "ops");

    relay_.clear_requests();
    const auto second = synced();
    EXPECT_EQ(second["message"], nullptr) << second.dump();
    EXPECT_EQ(second["state"], "idle");
    EXPECT_EQ(read_note("ops/first.md"), "first note");
    EXPECT_EQ(host_.call("notebook_sync_status").value["pendingPulledChanges"], 0);
    EXPECT_EQ(change_files().size(), 2u);
    // Fetched again by its id; the list goes on from where the first run left it.
    const auto lines = relay_.request_lines();
    EXPECT_NE(std::ranges::find(lines, "GET /v1/workspaces/" + ws + "/changes/" + first_id), lines.end());
    relay_.set_hook({});
    EXPECT_EQ(synced()["pulledChanges"], 0);
  }
}

// A notes folder that vanishes during a pull leaves the change waiting with a reason that names
// the folder; once the folder is back, the next run applies it.
TEST_F(SyncTesthost, ANotesFolderGoneDuringAPullIsNamedAndTheChangeWaits) {
  write_note("first.md", "first note");
  snapshot();
  synced();
  become_fresh_device("device-a");
  bool removed = false;
  relay_.set_hook([&](const std::string& label, const TestRelay::Request&) -> std::optional<TestRelay::Reply> {
    if (label == "get object" && !removed) removed = fs::remove_all(notes()) > 0;
    return std::nullopt;
  });
  const auto first = synced();
  EXPECT_EQ(first["message"], pending_message("first.md: io error: cannot open the notes folder " + notes().string() +
                                               ": No such file or directory (os error 2)"))
      << first.dump();
  relay_.set_hook({});
  fs::create_directories(notes());
  const auto second = synced();
  EXPECT_EQ(second["message"], nullptr) << second.dump();
  EXPECT_EQ(read_note("first.md"), "first note");
}

// A member device's changes whose own sealed content no device can ever apply (paths the rules
// refuse, content other than its hash names), more of them than the waiting list holds, ahead
// of good ones: the good ones arrive at the first run, the others are named once and never
// fetched again.
TEST_F(SyncTesthost, ChangesThatCanNeverApplyAreSetAsideAndThoseBehindThemArrive) {
  const int never = static_cast<int>(kMaxPendingPulls) + 1;
  // Written without the atomic write's flush, which costs seconds for this many.
  fs::create_directories(notes());
  for (int i = 0; i < never; ++i) std::ofstream(notes() / ("bad" + std::to_string(i) + ".md")) << "bad " << i;
  snapshot();
  write_note("good/one.md", "the first good note");
  write_note("good/two.md", "the second good note");
  snapshot();
  for (const auto& name : change_files()) {
    const auto file = notebook() / "changes" / name;
    auto change = ordered_json::parse(read_file_text(file).value());
    const std::string path = change["path"];
    if (!path.starts_with("bad")) continue;
    const int i = std::stoi(path.substr(3));
    if (i % 4 == 0) change["path"] = "bad" + std::string(1, '\0') + std::to_string(i) + ".md";
    if (i % 4 == 1) change["path"] = "../bad" + std::to_string(i) + ".md";
    if (i % 4 == 2) change["path"] = "bad" + std::to_string(i) + ".txt";
    if (i % 4 == 3) change["contentHash"] = "sha256:" + std::string(64, '0');
    std::ofstream(file, std::ios::trunc) << change.dump(2);
  }
  EXPECT_EQ(synced()["pushedChanges"], never + 2);
  const auto ws = workspace_id();
  become_fresh_device("device-a");

  const auto first = synced();
  EXPECT_EQ(first["state"], "idle") << first.dump();
  EXPECT_EQ(first["appliedNotes"], 2);
  EXPECT_EQ(read_note("good/one.md"), "the first good note");
  EXPECT_EQ(read_note("good/two.md"), "the second good note");
  const std::string message = first["message"];
  EXPECT_TRUE(message.starts_with("skipped " + std::to_string(never) + " pulled changes that no device can apply: "))
      << message;
  EXPECT_EQ(message.find("pending"), std::string::npos) << message;
  EXPECT_EQ(host_.call("notebook_sync_status").value["pendingPulledChanges"], 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(fs::exists(notes() / ("bad" + std::to_string(i) + ".md")));
  EXPECT_FALSE(fs::exists(dir_ / "home" / "bad1.md"));

  relay_.clear_requests();
  EXPECT_EQ(synced().dump(), report(0, 0, 0, 0));
  EXPECT_EQ(relay_.request_lines(), std::vector<std::string>{"GET /v1/workspaces/" + ws + "/changes?since=" +
                                                             change_files().back().substr(0, 54)});
}

// This installation's state file is its own, but what it holds goes into relay requests: only
// change ids do, the waiting list keeps to its bound, and the head number never wraps.
TEST_F(SyncTesthost, AHostileStateFileNeverReachesARequest) {
  write_note("a.md", "a");
  snapshot();
  synced();
  const auto pushed = change_files().front().substr(0, 54);
  const auto ws = workspace_id();
  const auto state_text = [&](const ordered_json& push, const ordered_json& pull, std::uint64_t seq,
                              const ordered_json& pending) {
    ordered_json state = {{"format", "tessak.sync.state.v1"}, {"pushMarker", push}, {"pullMarker", pull},
                          {"headSeq", seq}, {"updatedAt", "2026-01-01T00:00:00+00:00"}};
    if (!pending.empty()) state["pendingPulls"] = pending;
    return state.dump(2);
  };
  const auto waiting = [](const std::vector<std::string>& ids) {
    ordered_json list = ordered_json::array();
    for (const auto& id : ids) list.push_back({{"changeId", id}, {"reason", "earlier"}, {"tries", 1}});
    return list;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 10000; ++i) many.push_back(fmt::format("chg_20260102030405{:03}_{:032x}", i / 2 % 1000, i / 2));
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

  struct Case {
    std::string name;
    std::string file;
    std::string state;             // of the report
    std::size_t change_fetches;    // requests for single changes
    std::function<void(const ordered_json& report)> more;
  };
  const std::vector<Case> cases = {
      {"a waiting id that climbs out of the workspace", state_text(pushed, pushed, 1, waiting({"../../../../x"})),
       "idle", 0, {}},
      {"a pull marker that climbs out", state_text(pushed, "../../../../x", 1, {}), "idle", 0, {}},
      {"a pull marker holding CR LF", state_text(pushed, pushed + "\r\nX-Injected: 1", 1, {}), "idle", 0, {}},
      {"a pull marker of 1 MB", state_text(pushed, "chg_" + std::string(1 << 20, 'a'), 1, {}), "idle", 0, {}},
      // Taken as a damaged file: everything is pushed again, which the relay keeps once.
      {"a push marker that is no change id", state_text("chg_99999999999999999_x", pushed, 1, {}), "idle", 0,
       [&](const ordered_json& report) { EXPECT_EQ(report["pushedChanges"], change_files().size()); }},
      {"10,000 waiting, each twice", state_text(pushed, pushed, 1, waiting(many)), "idle", kMaxPendingPulls,
       [&](const ordered_json&) { EXPECT_EQ(state()["pendingPulls"].size(), kMaxPendingPulls); }},
      {"the largest head number", state_text(pushed, pushed, kLargest, {}), "error", 0,
       [&](const ordered_json& report) {
         EXPECT_EQ(report["message"],
                   "the sync state holds the largest head number (18446744073709551615): no later head can be "
                   "numbered, so nothing is pushed");
         EXPECT_TRUE(relay_.requests().empty());
         EXPECT_EQ(state()["headSeq"].get<std::uint64_t>(), kLargest);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_file_atomic(notebook() / "sync" / "state.json", c.file));
    // Something of its own to push, so that a head is due.
    write_note("a.md", "a " + c.name);
    snapshot();
    relay_.clear_requests();
    const auto result = synced();
    EXPECT_EQ(result["state"], c.state) << result.dump().substr(0, 500);
    std::set<std::string> fetched;
    for (const auto& request : relay_.requests()) {
      EXPECT_TRUE(request.path.starts_with("/v1/workspaces/" + ws + "/")) << request.path.substr(0, 200);
      EXPECT_LT(request.path.size(), 200u);
      for (const std::string bad : {"..", "\r", "\n", "%0", "X-Injected"})
        EXPECT_EQ(request.path.find(bad), std::string::npos) << request.path.substr(0, 200);
      if (request.path.find("/changes/") != std::string::npos) {
        EXPECT_TRUE(fetched.insert(request.path).second) << "fetched twice: " << request.path;
      }
    }
    EXPECT_EQ(fetched.size(), c.change_fetches);
    if (c.more) c.more(result);
    // And the run after it is an ordinary one.
    if (c.state == "idle") {
      EXPECT_EQ(synced()["state"], "idle");
    }
  }
}

}  // namespace
}  // namespace tessak
