// tessak-label: threaded

// Runbook search, related runbooks and the note links over a notes folder that holds large
// Markdown files, as a shared folder may: sparse files that take no disk but claim tens of MiB.
// Each command answers with the runbooks and notes of usual size, leaves the large ones out
// unread and tells the page which, and the host goes on answering.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/unique_fd.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;
using Json = nlohmann::ordered_json;

constexpr off_t kMiB = off_t{1} << 20;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A runbook whose first line would match the search, stretched by a hole to `size` bytes.
void write_sparse(const fs::path& path, off_t size) {
  write(path, "# Large nginx 502 [[Plan]]\nnginx 502 on web-01.prod.example.com\n");
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(fd) << path;
  ASSERT_EQ(::ftruncate(fd.get(), size), 0) << path;
}

struct LargeFilesCase {
  const char* name;
  int count;
  off_t size;
  // How many of them are left out, and the start of what the page is told of them, after the
  // count and the noun.
  int left_out;
  const char* description_start;
};

std::ostream& operator<<(std::ostream& out, const LargeFilesCase& c) { return out << c.name; }

class LargeNotes : public ::testing::TestWithParam<LargeFilesCase> {
 protected:
  TempDir dir_;
  std::vector<std::string> env_ = tessak::testing::isolated_environment(dir_);
  fs::path notes_ = [this] {
    fs::create_directories(dir_ / "vault");
    return fs::canonical(dir_ / "vault");
  }();
  fs::path runbooks_ = notes_ / "Runbooks";

  void SetUp() override {
    write(runbooks_ / "nginx-502.md",
          "---\ntitle: Nginx 502 upstream timeout\ntags: [nginx]\n---\nnginx returned 502 from web-01.prod.example.com\n"
          "See [[Plan]].\n");
    // Closer to it than the large ones, which share its service, error and host but not its tag.
    write(runbooks_ / "nginx-reload.md",
          "---\ntitle: Nginx reload\ntags: [nginx]\n---\nnginx 502 on web-01.prod.example.com after a reload\n");
    write(notes_ / "Plan.md", "# Plan\n[[Runbooks/nginx-502]]\n");
    const auto& c = GetParam();
    for (int i = 0; i < c.count; ++i) write_sparse(runbooks_ / fmt::format("large-{:02}.md", i), c.size);
  }

  std::string args(Json extra) const {
    Json object = {{"root", notes_.string()}};
    for (auto& [key, value] : extra.items()) object[key] = value;
    return object.dump();
  }
};

TEST_P(LargeNotes, EachCommandAnswersWithTheUsualFilesAndNamesTheLeftOut) {
  const auto& c = GetParam();
  TesthostProcess host(env_);
  const std::string target = (runbooks_ / "nginx-502.md").string();

  // All sent at once: the clock's answer waits behind the three, as on the window's one thread.
  const long search = host.send("runbooks_search", args({{"folder", "Runbooks"}, {"query", "nginx 502"}}));
  const long related = host.send("runbooks_related", args({{"folder", "Runbooks"}, {"id", target}}));
  const long links = host.send("notes_links", args({}));
  const long clock = host.send("now_iso");

  const auto search_reply = host.wait_reply(search);
  ASSERT_TRUE(search_reply.ok) << search_reply.raw;
  std::vector<std::string> titles;
  for (const auto& hit : search_reply.value) titles.push_back(hit["title"]);
  std::sort(titles.begin(), titles.end());
  std::vector<std::string> expected_titles{"Nginx 502 upstream timeout", "Nginx reload"};
  // Those that fit are searched as ever.
  for (int i = 0; i < c.count - c.left_out; ++i) expected_titles.push_back("Large nginx 502 [[Plan]]");
  std::sort(expected_titles.begin(), expected_titles.end());
  EXPECT_EQ(titles, expected_titles);

  const auto related_reply = host.wait_reply(related);
  ASSERT_TRUE(related_reply.ok) << related_reply.raw;
  ASSERT_FALSE(related_reply.value.empty()) << related_reply.raw;
  EXPECT_EQ(related_reply.value[0]["title"], "Nginx reload") << related_reply.raw;

  const auto links_reply = host.wait_reply(links);
  ASSERT_TRUE(links_reply.ok) << links_reply.raw;
  const auto link_from = [&](const fs::path& source) {
    return std::any_of(links_reply.value.begin(), links_reply.value.end(),
                       [&](const Json& link) { return link["source"] == source.string(); });
  };
  EXPECT_TRUE(link_from(runbooks_ / "nginx-502.md")) << links_reply.raw;
  EXPECT_TRUE(link_from(notes_ / "Plan.md")) << links_reply.raw;
  EXPECT_EQ(links_reply.value.size(), 2u + static_cast<std::size_t>(c.count - c.left_out)) << links_reply.raw;

  EXPECT_TRUE(host.wait_reply(clock).ok);

  // One notice per command, each naming the files it left out.
  const auto notices = host.events_named("notes://left-out");
  ASSERT_EQ(notices.size(), 3u);
  const std::pair<const char*, const char*> told[] = {
      {"Left out of runbook search", "runbook"}, {"Left out of related runbooks", "runbook"}, {"Left out of note links", "note"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(notices[i]["title"], told[i].first);
    const std::string description = notices[i]["description"];
    const auto start = fmt::format("{} {}{} {}", c.left_out, told[i].second, c.left_out == 1 ? "" : "s", c.description_start);
    EXPECT_TRUE(description.starts_with(start)) << description;
    ASSERT_EQ(notices[i]["files"].size(), static_cast<std::size_t>(c.left_out));
    for (const auto& file : notices[i]["files"]) EXPECT_TRUE(file.get<std::string>().starts_with("Runbooks/large-")) << file;
  }
  EXPECT_EQ(host.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargeNotes,
    ::testing::Values(
        // Each far beyond a note's bound: refused by its size, never read.
        LargeFilesCase{"FortyOf63MiB", 40, 63 * kMiB, 40, "larger than 2 MiB: Runbooks/large-"},
        LargeFilesCase{"OneOf63MiB", 1, 63 * kMiB, 1, "larger than 2 MiB: Runbooks/large-00.md"},
        // Just past a note's bound.
        LargeFilesCase{"OneJustPastTheBound", 1, 2 * kMiB + 1, 1, "larger than 2 MiB: Runbooks/large-00.md"},
        // Each within it, together past what one command reads: as many as fit are read (42 of
        // 1.5 MiB make 63 MiB, and the small files fit beside them).
        LargeFilesCase{"PastTheTotal", 48, 3 * kMiB / 2, 6,
                       "past the 64 MiB read at most at once: Runbooks/large-"}),
    [](const ::testing::TestParamInfo<LargeFilesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessak
