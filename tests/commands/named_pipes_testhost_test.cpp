// tessak-label: threaded

// A named pipe where the program reads a file, put there by anyone who can write into the notes
// folder or a shared workspace folder: every command answers at once (a walk without the pipe,
// a direct read with an io error naming it) and the host answers the next command. Opening a
// pipe waits for a writer; on the main thread that wait used to stop every later command too.
#include <sys/stat.h>

#include <ostream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

enum class Place { Note, Graph, Attachment, Runbook, ChangeFile, OwnSyncState, LegacySyncState };

struct PipeCase {
  const char* name;
  Place place;
  const char* command;
  // A direct read of the pipe fails naming it; a walk answers without it.
  bool direct;
  // The place holds a link to a pipe elsewhere in the folder rather than the pipe itself.
  bool through_link = false;
};

std::ostream& operator<<(std::ostream& out, const PipeCase& c) { return out << c.name; }

// Named like a change of the log, so that every reader of the log takes it for one.
constexpr const char* kPipeChangeId = "chg_20250101000000000_0123456789abcdef0123456789abcdef";

class NamedPipeTesthost : public ::testing::TestWithParam<PipeCase> {
 protected:
  void SetUp() override {
    fs::create_directories(root_);
    root_ = fs::canonical(root_);
    ASSERT_TRUE(host_.call("workspace_create", ordered_json{{"name", "Team"}, {"rootPath", root_.string()}}.dump()).ok);
    const auto info = ok("workspace_info", {{"notesVaultPath", nullptr}});
    notes_ = info["notesPath"].get<std::string>();
    workspace_id_ = info["id"].get<std::string>();
    // One real change, which the walks of the log still find beside the pipe.
    ok("notes_write", {{"root", notes_}, {"path", notes_ + "/ops.md"}, {"content", "restart the frobnicator"}});
  }

  ordered_json ok(const std::string& command, const ordered_json& args) {
    const auto reply = host_.call(command, args.dump());
    EXPECT_TRUE(reply.ok) << command << ": " << reply.raw;
    return reply.value;
  }

  fs::path place_of(Place place) const {
    const fs::path notes(notes_);
    const auto notebook = root_ / ".tessak" / "notebook";
    switch (place) {
      case Place::Note: return notes / "named-pipe.md";
      case Place::Graph: return notes / ".tessak" / "graphs" / "named-pipe.json";
      case Place::Attachment: return notes / "attachments" / "named-pipe.png";
      case Place::Runbook: return notes / "Runbooks" / "named-pipe.md";
      case Place::ChangeFile: return notebook / "changes" / (std::string(kPipeChangeId) + ".json");
      case Place::OwnSyncState:
        return dir_ / "data" / "Tessak" / "notebook-devices" / (workspace_id_ + ".sync-state.json");
      case Place::LegacySyncState: return notebook / "sync" / "state.json";
    }
    return {};
  }

  ordered_json args_of(const std::string& command, const fs::path& place) const {
    if (command == "notes_read") return {{"root", notes_}, {"path", place.string()}};
    if (command == "notes_graph_read") return {{"root", notes_}, {"id", "named-pipe"}};
    if (command == "notes_asset_data_url") return {{"root", notes_}, {"src", "attachments/named-pipe.png"}};
    if (command == "runbooks_read" || command == "runbooks_entities") return {{"root", notes_}, {"id", place.string()}};
    if (command == "notebook_sync_status") return ordered_json::object();
    if (command == "notebook_changes") return {{"limit", 500}};
    if (command == "notebook_sync_run") return {{"relayUrl", relay_.url()}, {"token", "secret-token"}};
    return {{"root", notes_}};
  }

  TempDir dir_;
  fs::path root_ = dir_ / "shared" / "team";
  std::string notes_;
  std::string workspace_id_;
  TestRelay relay_;
  TesthostProcess host_{testing::isolated_environment(dir_, "tester", "laptop-a")};
};

TEST_P(NamedPipeTesthost, TheCommandAnswersAtOnceAndSoDoesTheNext) {
  const auto& c = GetParam();
  const auto place = place_of(c.place);
  fs::create_directories(place.parent_path());
  const auto pipe = c.through_link ? root_ / "elsewhere.pipe" : place;
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << pipe;
  if (c.through_link) fs::create_symlink(pipe, place);

  // The harness's reply deadline fails a command that hangs.
  const auto reply = host_.call(c.command, args_of(c.command, place).dump());
  if (c.direct) {
    EXPECT_EQ(reply.error(), "io error: " + place.string() + " is not a regular file") << reply.raw;
  } else {
    EXPECT_TRUE(reply.ok) << reply.raw;
    EXPECT_EQ(reply.raw.find(place.stem().string()), std::string::npos) << reply.raw;
  }
  EXPECT_TRUE(host_.call("now_iso").ok);
  // The real change is still there for the log's readers.
  EXPECT_EQ(ok("notebook_changes", {{"limit", 500}}).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    PlacesAndCommands, NamedPipeTesthost,
    ::testing::Values(PipeCase{"NoteLinks", Place::Note, "notes_links", false},
                      PipeCase{"NoteRead", Place::Note, "notes_read", true},
                      PipeCase{"GraphList", Place::Graph, "notes_graphs_list", false},
                      PipeCase{"GraphSnapshot", Place::Graph, "notebook_snapshot", false},
                      PipeCase{"GraphIndex", Place::Graph, "notebook_rebuild_index", false},
                      PipeCase{"GraphRead", Place::Graph, "notes_graph_read", true},
                      PipeCase{"AttachmentDataUrl", Place::Attachment, "notes_asset_data_url", true},
                      PipeCase{"RunbookRead", Place::Runbook, "runbooks_read", true},
                      PipeCase{"RunbookEntities", Place::Runbook, "runbooks_entities", true},
                      PipeCase{"ChangeSyncStatus", Place::ChangeFile, "notebook_sync_status", false},
                      PipeCase{"ChangeList", Place::ChangeFile, "notebook_changes", false},
                      PipeCase{"ChangeListThroughLink", Place::ChangeFile, "notebook_changes", false, true},
                      PipeCase{"ChangeSyncRun", Place::ChangeFile, "notebook_sync_run", false},
                      PipeCase{"OwnStateStatus", Place::OwnSyncState, "notebook_sync_status", true},
                      PipeCase{"OwnStateStatusThroughLink", Place::OwnSyncState, "notebook_sync_status", true, true},
                      PipeCase{"OwnStateSyncRun", Place::OwnSyncState, "notebook_sync_run", true},
                      PipeCase{"LegacyStateStatus", Place::LegacySyncState, "notebook_sync_status", true}),
    [](const ::testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessak
