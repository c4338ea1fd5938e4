// tessak-label: threaded

// Another member of a team folder keeps exchanging the team workspace's own folder with a link of
// theirs to another workspace of the owner's, kept in a folder only the owner reaches, while the
// owner's installation (alone, or beside a member's device on the same folder) saves, creates and
// imports notes, takes snapshots, rebuilds the index and syncs with the loopback relay, hundreds
// of times. The notebook's change log, objects, heads, index, device id and sync state are the
// workspace's, below the folder that each command's opening holds: the other workspace's notes
// never reach the team's relay or notes, nothing is written into its notebook, and once the
// member stops every team note reaches the relay, while the other workspace still has its own
// changes to send, to its own relay.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "common/root_folder.hpp"
#include "common/rooted_files.hpp"
#include "support/owner_files.hpp"
#include "support/swapping_member.hpp"
#include "support/temp_dir.hpp"
#include "support/two_installations.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::SwappingMember;
using testing::TesthostProcess;
using testing::TestRelay;

// What the other workspace's notes hold: text that must never leave it.
constexpr std::string_view kOtherMark = "OTHER workspace of the owner";
constexpr std::string_view kImported = "picked for import";
// The other workspace's own changes, recorded and never synced before the race.
constexpr int kOwnChanges = 3;
// The most time a race loop may take: on a slow machine it stops earlier rather than run on.
constexpr std::chrono::seconds kLoopTime{15};

// The files below a folder: relative path → text.
std::map<std::string, std::string> notes_in(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    out[entry.path().lexically_relative(folder).string()] = read_file_text(entry.path()).value_or("<unread>");
  }
  return out;
}

// Lines of a failure message, the first few of them and how many more.
std::string first_lines(const std::vector<std::string>& lines) {
  constexpr std::size_t kShown = 20;
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) out += lines[i] + "\n";
  if (lines.size() > kShown) out += fmt::format("... and {} more\n", lines.size() - kShown);
  return out;
}

// What of `expected` is not in `found` as it was: "-" for an entry that went, "~" for one that
// changed.
std::string lacking(const std::map<std::string, std::string>& expected,
                    const std::map<std::string, std::string>& found) {
  std::vector<std::string> lines;
  for (const auto& [path, shown] : expected) {
    const auto at = found.find(path);
    if (at == found.end()) lines.push_back(fmt::format("- {}: {}", path, shown));
    else if (at->second != shown) lines.push_back(fmt::format("~ {}: {} -> {}", path, shown, at->second));
  }
  return first_lines(lines);
}

// What `found` has beyond `expected`, each with "+".
std::string beyond(const std::map<std::string, std::string>& expected,
                   const std::map<std::string, std::string>& found) {
  std::vector<std::string> lines;
  for (const auto& [path, shown] : found) {
    if (!expected.contains(path)) lines.push_back(fmt::format("+ {}: {}", path, shown));
  }
  return first_lines(lines);
}

// The files below the folder that hold the other workspace's text or bear one of its names.
std::string others_in(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const auto& [path, text] : notes_in(folder)) {
    if (fs::path(path).filename().string().starts_with("own-") || text.find(kOtherMark) != std::string::npos) {
      lines.push_back(path + ": " + text);
    }
  }
  return first_lines(lines);
}

// One installation's part of the race, a call at a time in a fixed cycle, and what the calls
// that answered ok left in the team's notes.
struct Writer {
  TesthostProcess& host;
  std::string prefix;  // of its notes' names
  fs::path picked;     // the file it imports
  std::map<std::string, std::string> answered;  // notes path (relative when in the notes folder) → text
  int steps = 0;
};

// A call sent and not yet answered, and the note it writes when it answers ok.
struct Sent {
  long id = 0;
  std::string command;
  std::string name;
  std::string text;
};

class TeamWorkspaceSwapSync : public testing::TwoInstallationsOnOneFolder {
 protected:
  TeamWorkspaceSwapSync() : TwoInstallationsOnOneFolder("bea") {}

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "another member is a second user, which only root can be";
    // The team folder: every member may rename its entries, the workspace folder among them.
    fs::permissions(shared_.path(), fs::perms(0777));

    // The owner's other workspace, with changes of its own not yet synced, an index and heads.
    fs::create_directories(other_.parent_path());
    fs::permissions(other_.parent_path(), fs::perms(0700));
    call(a_, "workspace_create", {{"name", "Own"}, {"rootPath", other_.string()}});
    other_id_ = info(a_)["id"];
    for (int n = 0; n < kOwnChanges; ++n) write(a_, fmt::format("own-{}.md", n), fmt::format("{} {}", kOtherMark, n));
    call(a_, "notebook_rebuild_index", {{"root", notes_path(a_)}});
    ASSERT_EQ(call(a_, "notebook_sync_status", Json::object())["pendingLocalChanges"], kOwnChanges);

    // The team workspace, active from here on.
    call(a_, "workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
    team_id_ = info(a_)["id"];
    notes_ = notes_path(a_);
    N = notes_.string();
    // Named alike: two imports of one name at once look for the same free name, and each must
    // keep the one it takes.
    for (const auto& [home, prefix] : {std::pair{&dir_a_, "a"}, std::pair{&dir_b_, "b"}})
      ASSERT_TRUE(write_file_atomic(picked(*home), imported_text(prefix)));
  }

  // B, the member Bea's device, approved by the owner.
  void approve_b() {
    const std::string bea = join_b("Bea", "operator");
    ASSERT_EQ(info(b_)["currentUserMemberId"], bea);
    ASSERT_EQ(notes_path(b_), N);
  }

  // Each installation's own text, so that one import over the other's shows.
  static std::string imported_text(const std::string& prefix) { return std::string(kImported) + " by " + prefix; }
  static fs::path picked(const testing::TempDir& home) {
    return home / "picked" / "import.md";
  }

  Json sync_with(TesthostProcess& host, const TestRelay& relay) {
    return call(host, "notebook_sync_run", {{"relayUrl", relay.url()}, {"token", "secret-token"}});
  }

  std::string in_notes(const std::string& answered) const {
    const auto prefix = N + "/";
    return answered.starts_with(prefix) ? answered.substr(prefix.size()) : answered;
  }

  // The next call of the writer's cycle: saves, a new note, a snapshot of a file put in the
  // notes folder meanwhile, an import, a sync (pushing and pulling), an index rebuild.
  Sent send_next(Writer& writer, const RootFolder& notes) {
    const int step = writer.steps++;
    Sent sent;
    const auto send = [&](const std::string& command, const Json& args) {
      sent.command = command;
      sent.id = writer.host.send(command, args.dump());
      return sent;
    };
    switch (step % 8) {
      case 0:
      case 3:
      case 6:
        sent.name = fmt::format("{}-{}.md", writer.prefix, step);
        sent.text = fmt::format("team note {} of {}", step, writer.prefix);
        return send("notes_write", {{"root", N}, {"path", N + "/" + sent.name}, {"content", sent.text}});
      case 1:
        return send("notes_create", {{"root", N}, {"parent", N}, {"name", writer.prefix + "-new"}});
      case 2: {
        // Written as another editor would, through the folder opened before the member came.
        const auto name = fmt::format("{}-put-{}.md", writer.prefix, step);
        EXPECT_TRUE(write_file_below(notes, name, fmt::format("put {} of {}", step, writer.prefix)));
        return send("notebook_snapshot", {{"root", N}});
      }
      case 4:
        return send("notes_import", {{"root", N}, {"srcPath", writer.picked.string()}, {"destDir", nullptr}});
      case 5:
        return send("notebook_sync_run", {{"relayUrl", relay_.url()}, {"token", "secret-token"}});
      default:
        return send("notebook_rebuild_index", {{"root", N}});
    }
  }

  // During the race a call may answer either way; what one answered ok for is kept, to be found
  // once the member has stopped.
  void settle(Writer& writer, const Sent& sent) const {
    const auto reply = writer.host.wait_reply(sent.id);
    if (!reply.ok) return;
    if (sent.command == "notes_write") writer.answered[sent.name] = sent.text;
    if (sent.command == "notes_create") writer.answered[in_notes(reply.value.get<std::string>())] = "";
    if (sent.command == "notes_import") {
      writer.answered[in_notes(reply.value.get<std::string>())] = imported_text(writer.prefix);
    }
  }

  // The writers' calls, one at a time for each installation and the installations' at once,
  // while the member exchanges the workspace folder with its link to the other workspace.
  void race(const std::vector<Writer*>& writers, int steps_each) {
    other_before_ = testing::tree_with_modes(other_);
    const auto notes = open_root_as_given(notes_).value();
    SwappingMember member(root_, other_);
    const auto deadline = std::chrono::steady_clock::now() + kLoopTime;
    for (int step = 0; step < steps_each && std::chrono::steady_clock::now() < deadline; ++step) {
      std::vector<Sent> sent;
      for (auto* writer : writers) sent.push_back(send_next(*writer, notes));
      for (std::size_t i = 0; i < writers.size(); ++i) settle(*writers[i], sent[i]);
    }
    member.stop();
    EXPECT_GT(member.exchanges(), 0);
  }

  // Once the member has stopped: a last snapshot and sync from each installation succeed, and
  // then none has anything left to push.
  void last_round(const std::vector<Writer*>& writers) {
    for (auto* writer : writers) {
      call(writer->host, "notebook_snapshot", {{"root", N}});
      const auto run = sync_with(writer->host, relay_);
      EXPECT_EQ(run["state"], "idle") << writer->prefix << ": " << run.dump();
      EXPECT_EQ(run["message"], nullptr) << writer->prefix << ": " << run.dump();
    }
    // Each pulls what the others pushed last.
    for (auto* writer : writers) EXPECT_EQ(sync_with(writer->host, relay_)["state"], "idle") << writer->prefix;
    for (auto* writer : writers) {
      EXPECT_EQ(call(writer->host, "notebook_sync_status", Json::object())["pendingLocalChanges"], 0) << writer->prefix;
    }
  }

  // Every note answered ok is in the team's notes with its text; nothing of the other workspace
  // is there or in the team's log. Answers the notes.
  std::map<std::string, std::string> expect_team_notes(const std::vector<Writer*>& writers) {
    const auto team_notes = notes_in(notes_);
    for (const auto* writer : writers) {
      const auto lost = lacking(writer->answered, team_notes);
      EXPECT_TRUE(lost.empty()) << "answered ok by " << writer->prefix << ":\n" << lost;
    }
    const auto other_notes = others_in(notes_);
    EXPECT_TRUE(other_notes.empty()) << "in the team's notes:\n" << other_notes;
    const auto other_log = others_in(root_ / ".tessak" / "notebook");
    EXPECT_TRUE(other_log.empty()) << "in the team's notebook:\n" << other_log;
    return team_notes;
  }

  // The other workspace as it was, its changes still waiting, and its own sync sends them to its
  // own relay, and nothing to the team's.
  void expect_other_workspace_untouched() {
    const auto other_after = testing::tree_with_modes(other_);
    const auto changed = lacking(other_before_, other_after) + beyond(other_before_, other_after);
    EXPECT_TRUE(changed.empty()) << "in the other workspace " << other_ << ":\n" << changed;
    call(a_, "workspace_switch", {{"workspaceId", other_id_}});
    EXPECT_EQ(call(a_, "notebook_sync_status", Json::object())["pendingLocalChanges"], kOwnChanges);
    const auto run = sync_with(a_, other_relay_);
    EXPECT_EQ(run["state"], "idle") << run.dump();
    EXPECT_EQ(run["pushedChanges"], kOwnChanges) << run.dump();
    EXPECT_EQ(other_relay_.store(other_id_).changes.size(), std::size_t{kOwnChanges});
    EXPECT_TRUE(relay_.store(other_id_).changes.empty());
    call(a_, "workspace_switch", {{"workspaceId", team_id_}});
  }

  // What the team's relay holds, as a device that starts afresh (no log, no markers, a notebook
  // device id of its own) pulls it into an empty notes folder: every note of the team's, and
  // nothing of the other workspace.
  void expect_relay_holds(const std::map<std::string, std::string>& team_notes) {
    fs::remove_all(root_ / ".tessak" / "notebook");
    const auto data = dir_a_ / "data" / "Tessak";
    fs::remove(data / "notebook-devices" / team_id_);
    fs::remove(data / "notebook-devices" / (team_id_ + ".sync-state.json"));
    fs::remove_all(data / "notebook-logs");
    fs::rename(notes_, shared_ / "notes-before");
    fs::create_directory(notes_);
    const auto pulled = sync_with(a_, relay_);
    EXPECT_EQ(pulled["state"], "idle") << pulled.dump();
    const auto missing = lacking(team_notes, notes_in(notes_));
    EXPECT_TRUE(missing.empty()) << "the team's notes that its relay lacks:\n" << missing;
    const auto others = others_in(notes_);
    EXPECT_TRUE(others.empty()) << "pulled from the team's relay:\n" << others;
  }

  fs::path other_ = dir_a_ / "owner-only" / "other";
  std::string other_id_;
  std::string team_id_;
  fs::path notes_;
  std::string N;
  TestRelay other_relay_;
  std::map<std::string, std::string> other_before_;
};

TEST_F(TeamWorkspaceSwapSync, OneInstallationSyncsOnlyTheTeamWorkspace) {
  Writer a{a_, "a", picked(dir_a_)};
  race({&a}, 800);
  last_round({&a});
  const auto team_notes = expect_team_notes({&a});
  expect_other_workspace_untouched();
  expect_relay_holds(team_notes);
  EXPECT_EQ(a_.finish(), 0) << a_.stderr_text();
}

TEST_F(TeamWorkspaceSwapSync, TwoInstallationsSyncOnlyTheTeamWorkspace) {
  approve_b();
  Writer a{a_, "a", picked(dir_a_)};
  Writer b{b_, "b", picked(dir_b_)};
  race({&a, &b}, 500);
  last_round({&a, &b});
  const auto team_notes = expect_team_notes({&a, &b});
  expect_other_workspace_untouched();
  expect_relay_holds(team_notes);
  EXPECT_EQ(a_.finish(), 0) << a_.stderr_text();
  EXPECT_EQ(b_.finish(), 0) << b_.stderr_text();
}

}  // namespace
}  // namespace tessak
