// tessak-label: threaded

// A copy of the current workspace into a folder that every user may write (a team folder):
// whatever another user planted where the copy writes, a link to a file or folder of the owner's
// elsewhere or a second name of such a file, never receives what is copied.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "common/unique_fd.hpp"
#include "support/owner_files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::answer_of;
using testing::files_with_modes;
using testing::TempDir;
using testing::TesthostProcess;

// The owner's private folder and the team folder the copy goes into.
struct Places {
  fs::path team;
  fs::path own_folder;
  fs::path own_file;
};

struct PlantedLink {
  const char* name;
  std::function<void(const Places&)> plant;
  // What the copy answers: "" when it goes through, else the path below the team folder that
  // its refusal names.
  const char* refused_at;
  bool needs_root = false;  // the link must be another user's
};

void PrintTo(const PlantedLink& planted, std::ostream* out) { *out << planted.name; }

// A symbolic link as another user would have made it.
void plant_link_of_another_user(const fs::path& target, const fs::path& link) {
  fs::create_symlink(target, link);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
}

class WorkspaceCopyIntoATeamFolder : public ::testing::TestWithParam<PlantedLink> {};

TEST_P(WorkspaceCopyIntoATeamFolder, NeverWritesThroughALinkPlantedThere) {
  if (GetParam().needs_root && ::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  TempDir dir;
  TesthostProcess host(testing::isolated_environment(dir));
  const fs::path ops = dir / "ops";
  answer_of(host, "workspace_create", {{"name", "Ops"}, {"rootPath", ops.string()}});
  fs::create_directories(ops / "notes" / "Runbooks");
  std::ofstream(ops / "notes" / "Runbooks" / "deploy.md") << "# Deploy";
  ASSERT_EQ(::chmod((ops / "notes" / "Runbooks" / "deploy.md").c_str(), 0640), 0);

  const Places places{dir / "shared" / "team", dir / "home" / "private", dir / "home" / "private" / "deploy.md"};
  fs::create_directories(places.team / "notes" / "Runbooks");
  ASSERT_EQ(::chmod(places.team.c_str(), 0777), 0);
  fs::create_directories(places.own_folder);
  std::ofstream(places.own_file) << "the owner's own notes";
  ASSERT_EQ(::chmod(places.own_file.c_str(), 0600), 0);
  GetParam().plant(places);
  const auto own_before = files_with_modes(places.own_folder);

  // The user reaches the team folder through a link of their own.
  const fs::path linked = dir / "home" / "team";
  fs::create_symlink(places.team, linked);
  const auto copy = host.call("workspace_copy_current",
                              nlohmann::json{{"name", "Copy"}, {"rootPath", linked.string()}, {"notesVaultPath", nullptr}}.dump());
  EXPECT_EQ(files_with_modes(places.own_folder), own_before);
  const fs::path copied = places.team / "notes" / "Runbooks" / "deploy.md";
  if (*GetParam().refused_at == '\0') {
    ASSERT_TRUE(copy.ok) << copy.raw;
    struct stat info {};
    ASSERT_EQ(::lstat(copied.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file_text(copied).value(), "# Deploy");
  } else {
    EXPECT_EQ(copy.error(), "io error: refusing to follow the symbolic link " +
                                (fs::canonical(places.team) / GetParam().refused_at).string());
  }
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(
    Links, WorkspaceCopyIntoATeamFolder,
    ::testing::Values(
        PlantedLink{"SymbolicLinkToAFile",
                    [](const Places& at) { fs::create_symlink(at.own_file, at.team / "notes" / "Runbooks" / "deploy.md"); },
                    ""},
        PlantedLink{"HardLinkToAFile",
                    [](const Places& at) { fs::create_hard_link(at.own_file, at.team / "notes" / "Runbooks" / "deploy.md"); },
                    ""},
        PlantedLink{"LinkToAFolder",
                    [](const Places& at) {
                      fs::remove(at.team / "notes" / "Runbooks");
                      fs::create_symlink(at.own_folder, at.team / "notes" / "Runbooks");
                    },
                    "notes/Runbooks"},
        PlantedLink{"NotesFolderLinkedByAnotherUser",
                    [](const Places& at) {
                      fs::remove_all(at.team / "notes");
                      plant_link_of_another_user(at.own_folder, at.team / "notes");
                    },
                    "notes", true},
        PlantedLink{"DataFolderLinkedByAnotherUser",
                    [](const Places& at) { plant_link_of_another_user(at.own_folder, at.team / "data"); }, "data",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of `size` bytes, sparse but for runs of bytes that differ from one another: at its
// start, across the boundaries of any power-of-two piece a copy may take, and at its very end, so
// that a copy that drops, repeats or shifts a piece holds other bytes.
void write_spread_bytes(const fs::path& path, off_t size) {
  fs::create_directories(path.parent_path());
  std::string run((std::size_t{1} << 20) + 7, '\0');
  std::uint32_t state = 2463534242u;
  for (auto& byte : run) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd) << path;
  for (const off_t at : {off_t{0}, (off_t{33} << 20) - 3, size - static_cast<off_t>(run.size())}) {
    ASSERT_EQ(::pwrite(fd.get(), run.data(), run.size(), at), static_cast<ssize_t>(run.size())) << at;
  }
  ASSERT_EQ(::ftruncate(fd.get(), size), 0);
}

// Whether two files hold the same bytes, compared a piece at a time.
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  if (!left || !right) return false;
  std::string x(std::size_t{1} << 20, '\0');
  std::string y(x.size(), '\0');
  while (true) {
    left.read(x.data(), static_cast<std::streamsize>(x.size()));
    right.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (left.gcount() != right.gcount()) return false;
    if (left.gcount() == 0) return true;
    if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(left.gcount())) != 0) return false;
  }
}

// No size stops a copy: a screen recording or an archive kept with the notes is copied whole,
// with its mode, beside the notes of a usual size.
TEST(WorkspaceCopyOfLargeFiles, CopiesAFileLargerThanAnyNoteWhole) {
  TempDir dir;
  TesthostProcess host(testing::isolated_environment(dir));
  const fs::path ops = dir / "ops";
  answer_of(host, "workspace_create", {{"name", "Ops"}, {"rootPath", ops.string()}});
  const fs::path recording = ops / "notes" / "Recordings" / "incident.webm";
  const off_t size = off_t{70} << 20;
  write_spread_bytes(recording, size);
  ASSERT_EQ(::chmod(recording.c_str(), 0640), 0);
  std::ofstream(ops / "notes" / "Recordings" / "incident.md") << "# Incident";

  answer_of(host, "workspace_copy_current",
            {{"name", "Copy"}, {"rootPath", (dir / "copy").string()}, {"notesVaultPath", nullptr}});
  const fs::path copied = dir / "copy" / "notes" / "Recordings" / "incident.webm";
  struct stat info {};
  ASSERT_EQ(::lstat(copied.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, size);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_TRUE(same_bytes(recording, copied));
  EXPECT_EQ(read_file_text(dir / "copy" / "notes" / "Recordings" / "incident.md").value(), "# Incident");
  // Nothing but the two files: no temporary file left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(copied.parent_path()), fs::directory_iterator()), 2);
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

}  // namespace
}  // namespace tessak
