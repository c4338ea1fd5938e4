// tessak-label: threaded

// What the commands copy, rewrite or import keeps the permission bits of the file it comes from
// or replaces, never a set-user-id, set-group-id or sticky bit: a program that another member
// planted with such a bit in a shared notes folder would otherwise become the user's own program,
// running with the user's ids whoever starts it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"
#include "support/text_file.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::answer_of;
using testing::TempDir;
using testing::TesthostProcess;
using testing::write_text_file;

// The modes a file is planted with: with set-id and sticky bits, and the ordinary ones.
constexpr mode_t kPlantedModes[] = {04755, 02755, 06755, 01644, 0755, 0640, 0600};

struct Places {
  fs::path notes;    // the current workspace's notes
  fs::path outside;  // where imports come from
  fs::path copy;     // the root of a workspace copy
};

struct WriteWay {
  const char* name;
  // Where the file named `name` is planted before the command runs.
  std::function<fs::path(const Places&, const std::string& name)> planted_at;
  // Runs the command on every planted file.
  std::function<void(TesthostProcess&, const Places&, const std::vector<std::string>& names)> run;
  // Where the command wrote what came of the file named `name`.
  std::function<fs::path(const Places&, const std::string& name)> written_at;
};

void PrintTo(const WriteWay& way, std::ostream* out) { *out << way.name; }

class WrittenFileModes : public ::testing::TestWithParam<WriteWay> {};

TEST_P(WrittenFileModes, KeepOnlyThePermissionBits) {
  TempDir dir;
  TesthostProcess host(testing::isolated_environment(dir));
  const fs::path ops = dir / "ops";
  answer_of(host, "workspace_create", {{"name", "Ops"}, {"rootPath", ops.string()}});
  fs::create_directories(ops / "notes");
  fs::create_directories(dir / "outside");
  const Places places{fs::canonical(ops / "notes"), fs::canonical(dir / "outside"), dir / "copy"};
  const auto& way = GetParam();

  // What the kernel kept of each planted mode: without root, a set-group-id bit is dropped from a
  // file whose group is not the user's.
  std::vector<std::string> names;
  std::vector<mode_t> planted;
  for (const mode_t mode : kPlantedModes) {
    const std::string name = fmt::format("tool-{:04o}.md", mode);
    const fs::path path = way.planted_at(places, name);
    write_text_file(path, "#!/bin/sh\nid -u\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    names.push_back(name);
    planted.push_back(info.st_mode & 07777);
  }
  // The set-user-id bit stays for the file's owner, root or not: the test has something to strip.
  ASSERT_NE(planted[0] & 04000, 0u);

  way.run(host, places, names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(fmt::format("planted as {:04o}", planted[i]));
    struct stat info {};
    const fs::path written = way.written_at(places, names[i]);
    ASSERT_EQ(::lstat(written.c_str(), &info), 0) << written;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, planted[i] & 0777) << written;
  }
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

fs::path in_notes(const Places& at, const std::string& name) { return at.notes / name; }
fs::path outside(const Places& at, const std::string& name) { return at.outside / name; }
std::string image_name(const std::string& name) { return fs::path(name).replace_extension(".png").string(); }

INSTANTIATE_TEST_SUITE_P(
    Commands, WrittenFileModes,
    ::testing::Values(
        WriteWay{"WorkspaceCopy", in_notes,
                 [](TesthostProcess& host, const Places& at, const std::vector<std::string>&) {
                   answer_of(host, "workspace_copy_current",
                             {{"name", "Copy"}, {"rootPath", at.copy.string()}, {"notesVaultPath", nullptr}});
                 },
                 [](const Places& at, const std::string& name) { return at.copy / "notes" / name; }},
        WriteWay{"NoteRewrite", in_notes,
                 [](TesthostProcess& host, const Places& at, const std::vector<std::string>& names) {
                   for (const auto& name : names) {
                     answer_of(host, "notes_write",
                               {{"root", at.notes.string()}, {"path", (at.notes / name).string()}, {"content", "# Mine"}});
                   }
                 },
                 in_notes},
        WriteWay{"NoteImport", outside,
                 [](TesthostProcess& host, const Places& at, const std::vector<std::string>& names) {
                   for (const auto& name : names) {
                     answer_of(host, "notes_import",
                               {{"root", at.notes.string()}, {"srcPath", (at.outside / name).string()}, {"destDir", nullptr}});
                   }
                 },
                 in_notes},
        WriteWay{"ImageImport", [](const Places& at, const std::string& name) { return at.outside / image_name(name); },
                 [](TesthostProcess& host, const Places& at, const std::vector<std::string>& names) {
                   for (const auto& name : names) {
                     EXPECT_EQ(answer_of(host, "notes_import_image",
                                         {{"root", at.notes.string()}, {"srcPath", (at.outside / image_name(name)).string()}}),
                               "attachments/" + image_name(name));
                   }
                 },
                 [](const Places& at, const std::string& name) { return at.notes / "attachments" / image_name(name); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessak
