// tessak-label: threaded

// Other hands writing into the change log between two saves: another process of the same
// installation (a second test host on the same home), and another installation sharing the
// folder, whose change files simply appear. The next save names the newest as its parent and
// the sync status counts what is this installation's, whoever wrote it.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

class ChangeLogHands : public ::testing::Test {
 protected:
  ChangeLogHands() { fs::create_directories(vault_); }

  // Saves the note through `host` and answers the change it recorded: the one change of the
  // log not seen before (the ids of changes that appear by hand sort after those of the saves).
  Json save(TesthostProcess& host, const std::string& content) {
    const Json args = {{"root", vault_.string()}, {"path", (vault_ / "a.md").string()}, {"content", content}};
    const auto saved = host.call("notes_write", args.dump());
    EXPECT_TRUE(saved.ok) << saved.raw;
    const auto listed = host.call("notebook_changes", R"({"limit":500})");
    EXPECT_TRUE(listed.ok) << listed.raw;
    std::vector<Json> fresh;
    for (const auto& change : listed.value) {
      if (seen_.insert(change["changeId"].get<std::string>()).second) fresh.push_back(change);
    }
    EXPECT_EQ(fresh.size(), 1u) << listed.raw;
    return fresh.empty() ? Json::object() : fresh.front();
  }
  long pending(TesthostProcess& host) {
    const auto status = host.call("notebook_sync_status");
    EXPECT_TRUE(status.ok) << status.raw;
    return status.ok ? status.value["pendingLocalChanges"].get<long>() : -1;
  }
  // A change file that appears as another installation's sync tool would put it there.
  void appear(const std::string& change_id, const std::string& device_id) {
    const Json change = {{"format", "tessak.notebook.change.v1"}, {"changeId", change_id}, {"workspaceId", "ws_x"},
                         {"deviceId", device_id}, {"authorMemberId", "mem_x"}, {"parentHeads", Json::array()},
                         {"kind", "note.delete"}, {"path", "elsewhere.md"}, {"objectId", nullptr},
                         {"contentHash", nullptr}, {"createdAt", "2999-01-01T00:00:00+00:00"}};
    std::ofstream(changes_ / (change_id + ".json")) << change.dump(2);
    seen_.insert(change_id);
  }
  static Json parent(const Json& change) { return change["parentHeads"]; }

  TempDir dir_;
  std::vector<std::string> env_ = tessak::testing::isolated_environment(dir_);
  fs::path vault_ = dir_ / "vault";
  fs::path changes_ = dir_ / "data" / "Tessak" / ".tessak" / "notebook" / "changes";
  std::set<std::string> seen_;
};

TEST_F(ChangeLogHands, TheNextSaveAndStatusSeeWhatOtherProcessesAndInstallationsWrote) {
  TesthostProcess a(env_);
  const auto first = save(a, "1");
  // Started once the first has made the home's workspace.
  TesthostProcess b(env_);
  EXPECT_EQ(parent(first), Json::array());
  EXPECT_EQ(pending(a), 1);

  // Another process of this installation: the same device.
  const auto from_b = save(b, "2");
  EXPECT_EQ(parent(from_b), Json::array({first["changeId"]}));
  EXPECT_EQ(from_b["deviceId"], first["deviceId"]);
  EXPECT_EQ(pending(a), 2);
  const auto second = save(a, "3");
  EXPECT_EQ(parent(second), Json::array({from_b["changeId"]}));
  EXPECT_EQ(pending(b), 3);

  // Another installation's change, the newest of the log.
  const std::string other = "chg_29990101000000000_" + std::string(32, 'a');
  appear(other, "dev_" + std::string(32, 'e'));
  EXPECT_EQ(parent(save(a, "4")), Json::array({other}));
  EXPECT_EQ(pending(a), 4);
  EXPECT_EQ(parent(save(b, "5")), Json::array({other}));

  // A change of this device that no writer of this installation noted (copied back by hand).
  const std::string copied = "chg_29990101000000001_" + std::string(32, 'b');
  appear(copied, first["deviceId"]);
  EXPECT_EQ(pending(b), 6);
  EXPECT_EQ(parent(save(a, "6")), Json::array({copied}));
  EXPECT_EQ(pending(a), 7);
  EXPECT_EQ(pending(b), 7);

  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
}

}  // namespace
}  // namespace tessak
