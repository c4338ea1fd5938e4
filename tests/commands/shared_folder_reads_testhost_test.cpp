// tessak-label: threaded

// Files of a shared workspace folder that a user or another installation can place, read
// through the test host: a sparse file far beyond what such a file holds (it costs no disk)
// is refused at once with an error naming it, and the manifest is never read through a link,
// not even one to a kernel file that never ends. Each command used to read the whole of what
// it found, taking gigabytes and seconds, or never answering.
#include <fcntl.h>
#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/unique_fd.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TempDir;
using testing::TesthostProcess;

enum class Place { Note, Runbook, Attachment, Manifest, ChangeFile, ApprovalRequest };

struct OversizeCase {
  const char* name;
  Place place;
  const char* command;
  const char* bound;
};

std::ostream& operator<<(std::ostream& out, const OversizeCase& c) { return out << c.name; }

class SharedFolderReads : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_);
    root_ = fs::canonical(root_);
    ASSERT_TRUE(host_.call("workspace_create", ordered_json{{"name", "Team"}, {"rootPath", root_.string()}}.dump()).ok);
    const auto info = host_.call("workspace_info", R"({"notesVaultPath":null})");
    ASSERT_TRUE(info.ok) << info.raw;
    notes_ = info.value["notesPath"].get<std::string>();
    const auto wrote = host_.call(
        "notes_write",
        ordered_json{{"root", notes_}, {"path", notes_ + "/ops.md"}, {"content", "restart the frobnicator"}}.dump());
    ASSERT_TRUE(wrote.ok) << wrote.raw;
  }

  fs::path manifest() const { return root_ / "tessak.workspace.json"; }

  TempDir dir_;
  fs::path root_ = dir_ / "shared" / "team";
  std::string notes_;
  TesthostProcess host_{testing::isolated_environment(dir_, "tester", "laptop-a")};
};

class OversizeFiles : public SharedFolderReads, public ::testing::WithParamInterface<OversizeCase> {
 protected:
  fs::path place_of(Place place) const {
    const fs::path notes(notes_);
    switch (place) {
      case Place::Note: return notes / "huge.md";
      case Place::Runbook: return notes / "Runbooks" / "huge.md";
      case Place::Attachment: return notes / "attachments" / "huge.png";
      case Place::Manifest: return manifest();
      case Place::ChangeFile:
        return root_ / ".tessak" / "notebook" / "changes" / "chg_20250101000000000_0123456789abcdef0123456789abcdef.json";
      case Place::ApprovalRequest:
        return root_ / ".tessak" / "team" / "device-approvals" / "approval_0123456789abcdef0123456789abcdef.json";
    }
    return {};
  }

  ordered_json args_of(const std::string& command, const fs::path& place) const {
    if (command == "notes_read") return {{"root", notes_}, {"path", place.string()}};
    if (command == "runbooks_read") return {{"root", notes_}, {"id", place.string()}};
    if (command == "notes_asset_data_url") return {{"root", notes_}, {"src", "attachments/huge.png"}};
    if (command == "notebook_changes") return {{"limit", 500}};
    if (command == "workspace_info") return {{"notesVaultPath", nullptr}};
    return ordered_json::object();
  }
};

// One GiB that takes no disk; a manifest keeps its bytes and gets the rest as a hole.
TEST_P(OversizeFiles, TheCommandAnswersWithAnErrorNamingTheFile) {
  const auto& c = GetParam();
  const auto place = place_of(c.place);
  fs::create_directories(place.parent_path());
  {
    const UniqueFd fd(::open(place.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd) << place;
    ASSERT_EQ(::ftruncate(fd.get(), off_t{1} << 30), 0);
  }

  const auto reply = host_.call(c.command, args_of(c.command, place).dump());
  EXPECT_EQ(reply.error(), "io error: " + place.string() + " is larger than " + c.bound +
                               ", the most that is read of such a file")
      << reply.raw;
  EXPECT_TRUE(host_.call("now_iso").ok);
}

INSTANTIATE_TEST_SUITE_P(
    PlacesAndCommands, OversizeFiles,
    ::testing::Values(OversizeCase{"Note", Place::Note, "notes_read", "64 MiB"},
                      OversizeCase{"Runbook", Place::Runbook, "runbooks_read", "64 MiB"},
                      OversizeCase{"Attachment", Place::Attachment, "notes_asset_data_url", "64 MiB"},
                      OversizeCase{"Manifest", Place::Manifest, "workspace_info", "4 MiB"},
                      OversizeCase{"ChangeFile", Place::ChangeFile, "notebook_changes", "4 MiB"},
                      OversizeCase{"ApprovalRequest", Place::ApprovalRequest, "workspace_device_approvals", "4 MiB"}),
    [](const ::testing::TestParamInfo<OversizeCase>& info) { return std::string(info.param.name); });

// The manifest replaced by a link, to a copy of itself outside the folder or to a kernel file
// that answers without end: every command that opens the workspace answers with the refusal,
// and the host answers the next command. A link to the kernel file used to leave every command
// unanswered while memory grew past gigabytes.
TEST_F(SharedFolderReads, AManifestThatIsALinkIsRefused) {
  fs::copy_file(manifest(), dir_ / "manifest-copy.json");
  for (const fs::path& target : {dir_ / "manifest-copy.json", fs::path("/proc/self/pagemap")}) {
    SCOPED_TRACE(target.string());
    fs::remove(manifest());
    fs::create_symlink(target, manifest());
    for (const char* command : {"workspace_info", "workspace_members", "notebook_changes"}) {
      const auto reply = host_.call(command, std::string(command) == "workspace_info" ? R"({"notesVaultPath":null})"
                                                                                        : R"({})");
      EXPECT_EQ(reply.error(), "io error: refusing to follow the symbolic link " + manifest().string())
          << command << ": " << reply.raw;
    }
    EXPECT_TRUE(host_.call("now_iso").ok);
  }
  fs::remove(manifest());
  fs::copy_file(dir_ / "manifest-copy.json", manifest());
  EXPECT_TRUE(host_.call("workspace_info", R"({"notesVaultPath":null})").ok);
}

}  // namespace
}  // namespace tessak
