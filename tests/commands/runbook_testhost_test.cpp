// tessak-label: threaded

// The runbook commands through the test host, as the page calls them, over one notes folder of
// runbook files written by the test; and those that read the whole folder over large files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/unique_fd.hpp"
#include "support/member_role.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "support/text_file.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::write_text_file;
using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;
using Json = nlohmann::ordered_json;

// A test host on an isolated home, and a notes folder with its runbooks folder.
class NotesFolderTesthost : public ::testing::Test {
 protected:
  TempDir dir_;
  std::vector<std::string> env_ = tessak::testing::isolated_environment(dir_);
  fs::path notes_folder_ = [this] {
    fs::create_directories(dir_ / "vault");
    return fs::canonical(dir_ / "vault");
  }();
  fs::path runbooks_ = notes_folder_ / "Runbooks";

  std::string args(const Json& extra) const {
    Json object = {{"root", notes_folder_.string()}};
    for (const auto& [key, value] : extra.items()) object[key] = value;
    return object.dump();
  }

  std::string path_of(const std::string& name) const { return (runbooks_ / name).string(); }
};

class RunbookTesthost : public NotesFolderTesthost {
 protected:
  void SetUp() override {
    write_text_file(runbooks_ / "nginx-502.md",
          "---\ntitle: Nginx 502 upstream timeout\ndate: 2024-03-01\ntags: [nginx, web]\n---\n# Nginx 502\n\n"
          "## Problem\nnginx returned 502 to clients from web-01.prod.example.com\n\n## What helped\n```\n"
          "$ sudo systemctl restart php-fpm\n```\nRestarted php-fpm.\n");
    write_text_file(runbooks_ / "redis-oom.md",
          "---\ntitle: Redis OOMKilled\ndate: 2024-05-01T08:00:00Z\ntags:\n  - redis\n  - DB\n---\n## Symptoms\n"
          "Pod redis-0 (OOMKilled) in namespace cache.\n\n## Fix\n```\nkubectl -n cache rollout restart sts/redis\n```\n");
    // "Диск заполнен на db01" with a Russian solution heading ("Что помогло").
    write_text_file(runbooks_ / "Team" / "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.md",
          "---\ntitle: \"\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA \xD0\xB7\xD0\xB0\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD "
          "db01.prod.internal\"\r\ndate: 2024-05-01\r\ntags: [db]\r\n---\r\n## \xD0\x9F\xD1\x80\xD0\xBE\xD0\xB1\xD0\xBB\xD0\xB5\xD0\xBC\xD0\xB0\r\n"
          "no space left on device on db01.prod.internal\r\n\r\n"
          "## \xD0\xA7\xD1\x82\xD0\xBE \xD0\xBF\xD0\xBE\xD0\xBC\xD0\xBE\xD0\xB3\xD0\xBB\xD0\xBE\r\n"
          "Vacuumed the journal: `journalctl --vacuum-size=1G`.\r\n");
    write_text_file(runbooks_ / "plain.md", "# Plain notes\nJust text about nginx.\n");
    write_text_file(runbooks_ / ".draft.md", "# nginx draft");
    write_text_file(runbooks_ / "notes.txt", "nginx");
  }
};

TEST_F(RunbookTesthost, SearchRanksSnippetsAndSolutions) {
  TesthostProcess host(env_);
  struct Case {
    std::string query;
    std::vector<std::string> titles;
    std::vector<double> scores;
  };
  const std::string disk_title = "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA \xD0\xB7\xD0\xB0\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD db01.prod.internal";
  const Case cases[] = {
      // No terms: everything scores 1, newest first (the undated note carries today's file time).
      {"", {"Plain notes", "Redis OOMKilled", disk_title, "Nginx 502 upstream timeout"}, {1, 1, 1, 1}},
      {"a ?", {"Plain notes", "Redis OOMKilled", disk_title, "Nginx 502 upstream timeout"}, {1, 1, 1, 1}},
      // Title 10 + 10, tags 6, body 2 + 2, the phrase in the title 25.
      {"nginx 502", {"Nginx 502 upstream timeout", "Plain notes"}, {55, 1}},
      {"\xD0\x94\xD0\x98\xD0\xA1\xD0\x9A", {disk_title}, {10}},  // "ДИСК"
      {"OOMKilled", {"Redis OOMKilled"}, {11}},
      {"db", {disk_title, "Redis OOMKilled"}, {17, 6}},
      {"zzz", {}, {}},
  };
  for (const auto& c : cases) {
    const auto reply = host.call("runbooks_search", args({{"folder", " /Runbooks/ "}, {"query", c.query}}));
    ASSERT_TRUE(reply.ok) << reply.raw;
    std::vector<std::string> titles;
    std::vector<double> scores;
    for (const auto& hit : reply.value) {
      titles.push_back(hit["title"]);
      scores.push_back(hit["score"]);
    }
    EXPECT_EQ(titles, c.titles) << c.query;
    EXPECT_EQ(scores, c.scores) << c.query;
  }

  const auto nginx = host.call("runbooks_search", args({{"folder", "Runbooks"}, {"query", "nginx 502"}})).value[0];
  EXPECT_EQ(nginx.dump(),
            Json({{"id", path_of("nginx-502.md")},
                  {"relPath", "Runbooks/nginx-502.md"},
                  {"title", "Nginx 502 upstream timeout"},
                  {"date", "2024-03-01"},
                  {"tags", {"nginx", "web"}},
                  {"score", 55.0},
                  {"snippet", "nginx returned 502 to clients from web-01.prod.example.com"},
                  {"solution", "$ sudo systemctl restart php-fpm Restarted php-fpm."}})
                .dump());
  const auto disk = host.call("runbooks_search", args({{"folder", "Runbooks"}, {"query", "vacuum"}})).value[0];
  EXPECT_EQ(disk["relPath"], "Runbooks/Team/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.md");
  EXPECT_EQ(disk["snippet"], "Vacuumed the journal: journalctl --vacuum-size=1G .");
  EXPECT_EQ(disk["solution"], "Vacuumed the journal: journalctl --vacuum-size=1G .");
  const auto redis = host.call("runbooks_search", args({{"folder", "Runbooks"}, {"query", "oomkilled"}})).value[0];
  EXPECT_EQ(redis["tags"], Json({"redis", "DB"}));
  EXPECT_EQ(redis["snippet"], "Pod redis-0 (OOMKilled) in namespace cache.");
  EXPECT_EQ(redis["solution"], "kubectl -n cache rollout restart sts/redis");

  EXPECT_EQ(host.call("runbooks_search", args({{"folder", "a/../b"}, {"query", ""}})).error(), "invalid runbooks folder");
  EXPECT_EQ(host.call("runbooks_search", args({{"folder", "Empty"}, {"query", ""}})).value, Json::array());
  EXPECT_TRUE(fs::is_directory(notes_folder_ / "Empty"));
  EXPECT_EQ(host.call("runbooks_search", R"({"root":"","folder":""})").error(),
            "invalid args `query` for command `runbooks_search`: command runbooks_search missing required key query");
  EXPECT_EQ(host.finish(), 0);
}

// Whether the cache keeps runbooks by then or reads them afresh (they are kept once quiet for
// two seconds, which the cache's own tests show on a clock they move on), the search answers
// from the files as the commands left them.
TEST_F(RunbookTesthost, SearchSeesEveryChangeToRunbooksItHasSeenBefore) {
  TesthostProcess host(env_);
  const auto titles = [&](const std::string& query) {
    std::vector<std::string> out;
    for (const auto& hit : host.call("runbooks_search", args({{"query", query}, {"folder", ""}})).value) out.push_back(hit["title"]);
    return out;
  };
  ASSERT_EQ(titles("php-fpm"), std::vector<std::string>{"Nginx 502 upstream timeout"});
  ASSERT_EQ(titles("oomkilled"), std::vector<std::string>{"Redis OOMKilled"});

  // The same size, another content: the search answers from the new text.
  auto text = read_file_text(runbooks_ / "nginx-502.md").value();
  text.replace(text.find("php-fpm"), 7, "uwsgi-x");
  text.replace(text.find("php-fpm"), 7, "uwsgi-x");
  ASSERT_TRUE(host.call("runbooks_save", args({{"id", path_of("nginx-502.md")}, {"content", text}})).ok);
  ASSERT_TRUE(host.call("runbooks_delete", args({{"id", path_of("redis-oom.md")}})).ok);
  EXPECT_EQ(titles("php-fpm"), std::vector<std::string>{});
  EXPECT_EQ(titles("uwsgi"), std::vector<std::string>{"Nginx 502 upstream timeout"});
  EXPECT_EQ(titles("oomkilled"), std::vector<std::string>{});
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(RunbookTesthost, EntitiesAndRelated) {
  TesthostProcess host(env_);
  const auto entities = host.call("runbooks_entities", args({{"id", path_of("redis-oom.md")}}));
  ASSERT_TRUE(entities.ok) << entities.raw;
  EXPECT_EQ(entities.value.dump(),
            R"([{"kind":"service","value":"redis"},{"kind":"error","value":"oomkilled"},)"
            R"({"kind":"kube","value":"ns/cache"},{"kind":"kube","value":"sts/redis"},)"
            R"({"kind":"command","value":"kubectl"}])");

  // Only the tag "db" (written "DB" in one of them) is shared with the Russian runbook.
  const auto related = host.call("runbooks_related", args({{"folder", "Runbooks/./"}, {"id", path_of("redis-oom.md")}}));
  ASSERT_TRUE(related.ok) << related.raw;
  EXPECT_EQ(related.value.dump(),
            Json::array({{{"id", path_of("Team/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.md")},
                          {"relPath", "Runbooks/Team/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.md"},
                          {"title", "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA \xD0\xB7\xD0\xB0\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD db01.prod.internal"},
                          {"date", "2024-05-01"},
                          {"score", 2.0},
                          {"shared", Json::array()}}})
                .dump());
  // An id the walk does not list answers nothing; one outside the notes folder is refused.
  EXPECT_EQ(host.call("runbooks_related", args({{"folder", "Runbooks"}, {"id", path_of("notes.txt")}})).value, Json::array());
  EXPECT_EQ(host.call("runbooks_related", args({{"folder", "Runbooks"}, {"id", (dir_ / "x.md").string()}})).error(),
            "path is outside the vault");
  EXPECT_EQ(host.call("runbooks_entities", args({{"id", path_of("missing.md")}})).error(),
            "io error: No such file or directory (os error 2)");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(RunbookTesthost, CreateReadSaveDeleteAreRecorded) {
  TesthostProcess host(env_);
  const auto created =
      host.call("runbooks_create", args({{"folder", " /Team/Books/ "}, {"title", "  Nginx 502: upstream / timeout!  "}}));
  ASSERT_TRUE(created.ok) << created.raw;
  const auto path = (notes_folder_ / "Team" / "Books" / "nginx-502-upstream-timeout.md").string();
  EXPECT_EQ(created.value, path);
  EXPECT_EQ(host.call("runbooks_create", args({{"folder", "Team/Books"}, {"title", "Nginx 502 upstream timeout"}})).value,
            (notes_folder_ / "Team" / "Books" / "nginx-502-upstream-timeout-1.md").string());

  const auto read = host.call("runbooks_read", args({{"id", path}}));
  ASSERT_TRUE(read.ok) << read.raw;
  EXPECT_EQ(read.value["relPath"], "Team/Books/nginx-502-upstream-timeout.md");
  EXPECT_EQ(read.value["title"], "Nginx 502: upstream / timeout!");
  EXPECT_EQ(read.value["tags"], Json::array());
  const std::string day = read.value["date"];
  EXPECT_EQ(read.value["content"], "---\ntitle: Nginx 502: upstream / timeout!\ndate: " + day +
                                       "\ntags: []\n---\n\n# Nginx 502: upstream / timeout!\n\n## Problem\n\n\n"
                                       "## What helped\n\n");

  EXPECT_EQ(host.call("runbooks_save", args({{"id", path}, {"content", "# Saved\n"}})).value, nullptr);
  EXPECT_EQ(host.call("runbooks_read", args({{"id", path}})).value["title"], "Saved");
  EXPECT_EQ(host.call("runbooks_delete", args({{"id", path}})).value, nullptr);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(host.call("runbooks_delete", args({{"id", path}})).value, nullptr);

  const auto changes = host.call("notebook_changes", R"({"limit":5})");
  ASSERT_TRUE(changes.ok) << changes.raw;
  std::vector<std::string> kinds;
  for (const auto& change : changes.value) kinds.push_back(change["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"note.delete", "note.delete", "note.upsert", "note.upsert", "note.upsert"}));
  EXPECT_EQ(changes.value[0]["path"], "Team/Books/nginx-502-upstream-timeout.md");

  EXPECT_EQ(host.call("runbooks_create", args({{"folder", "a/../b"}, {"title", "x"}})).error(), "invalid runbooks folder");
  EXPECT_EQ(host.call("runbooks_read", args({{"id", (dir_ / "outside.md").string()}})).error(), "path is outside the vault");
  EXPECT_EQ(host.call("runbooks_save", args({{"id", notes_folder_.string() + "/../x.md"}, {"content", ""}})).error(),
            "path is outside the vault");
  EXPECT_FALSE(fs::exists(dir_ / "x.md"));
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(RunbookTesthost, CommentThreads) {
  TesthostProcess host(env_);
  const auto doc = (notes_folder_ / "abc").string();
  EXPECT_EQ(host.call("runbooks_comments", args({{"id", doc}})).value, Json::array());
  EXPECT_FALSE(fs::exists(notes_folder_ / ".tessak"));

  const auto added = host.call("runbooks_comment_add", args({{"id", doc}, {"anchorText", " "}, {"anchorLine", 3},
                                                             {"anchorPrefix", nullptr}, {"body", " Check this "},
                                                             {"author", "Ann"}}));
  ASSERT_TRUE(added.ok) << added.raw;
  const auto file = notes_folder_ / ".tessak" / "comments" / "runbooks" / "ef09e0f4895a251d.json";
  ASSERT_TRUE(fs::exists(file));
  const auto thread = added.value[0];
  EXPECT_EQ(thread["runbookId"], doc);
  EXPECT_EQ(thread["anchorText"], "Runbook");
  EXPECT_EQ(thread["anchorLine"], 3);
  EXPECT_EQ(thread["anchorPrefix"], nullptr);
  EXPECT_EQ(thread["messages"][0]["body"], "Check this");
  const std::string id = thread["id"];
  EXPECT_EQ(read_file_text(file).value(), Json::parse(added.raw)["value"].dump(2));

  EXPECT_EQ(host.call("runbooks_comment_reply", args({{"id", doc}, {"threadId", id}, {"body", "ok"}, {"author", ""}}))
                .value[0]["messages"][1]["author"],
            "Local reviewer");
  EXPECT_EQ(host.call("runbooks_comment_resolve", args({{"id", doc}, {"threadId", id}, {"resolved", true}})).value[0]["resolved"], true);
  EXPECT_EQ(host.call("runbooks_comment_resolve", args({{"id", doc}, {"threadId", id}, {"resolved", false}})).value[0]["resolved"], false);
  EXPECT_EQ(host.call("runbooks_comment_resolve", args({{"id", doc}, {"threadId", id}, {"resolved", "yes"}})).error(),
            "invalid args `resolved` for command `runbooks_comment_resolve`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(host.call("runbooks_comment_reply", args({{"id", doc}, {"body", "x"}})).error(),
            "invalid args `threadId` for command `runbooks_comment_reply`: command runbooks_comment_reply missing required key threadId");
  EXPECT_EQ(host.call("runbooks_comment_add", args({{"id", doc}, {"anchorText", "a"}, {"body", "b"}, {"author", nullptr}})).error(),
            "invalid args `author` for command `runbooks_comment_add`: invalid type: null, expected a string");
  EXPECT_EQ(host.call("runbooks_comment_reply", args({{"id", doc}, {"threadId", "nope"}, {"body", "x"}, {"author", ""}})).error(),
            "not found: comment thread nope");
  EXPECT_EQ(host.call("runbooks_comment_delete", args({{"id", doc}, {"threadId", id}})).value, Json::array());
  EXPECT_EQ(read_file_text(file).value(), "[]");

  const auto changes = host.call("notebook_changes", R"({"limit":10})").value;
  ASSERT_EQ(changes.size(), 5u);
  for (const auto& change : changes) {
    EXPECT_EQ(change["kind"], "comment.upsert");
    EXPECT_EQ(change["path"], ".tessak/comments/runbooks/ef09e0f4895a251d.json");
  }
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(RunbookTesthost, SharingCopiesIntoTheTargetWorkspaceAndRecordsItThere) {
  TesthostProcess host(env_);
  const std::string home_id = host.call("workspace_info").value["id"];
  const auto target = host.call("workspace_create", Json({{"name", "Target"}, {"rootPath", (dir_ / "target").string()}}).dump());
  ASSERT_TRUE(target.ok) << target.raw;
  const std::string target_id = target.value["id"];
  const std::string target_notes = target.value["notesPath"];
  ASSERT_TRUE(host.call("workspace_switch", Json({{"workspaceId", home_id}}).dump()).ok);

  const auto share = [&](const std::string& id, const std::string& workspace) {
    return host.call("runbooks_share_to_workspace",
                     args({{"id", id}, {"targetWorkspaceId", workspace}, {"folder", "Runbooks"}}));
  };
  // The plain name is free in the target and still never used.
  EXPECT_EQ(share(path_of("nginx-502.md"), target_id).value, target_notes + "/Runbooks/nginx-502-shared.md");
  EXPECT_EQ(share(path_of("nginx-502.md"), target_id).value, target_notes + "/Runbooks/nginx-502-shared-1.md");
  write_text_file(runbooks_ / "Notes.MD", "# n");
  EXPECT_EQ(share(path_of("Notes.MD"), target_id).value, target_notes + "/Runbooks/Notes-shared.MD");
  EXPECT_EQ(read_file_text(target_notes + "/Runbooks/nginx-502-shared.md").value(),
            read_file_text(path_of("nginx-502.md")).value());

  // Recorded in the target's own log, with its id.
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(dir_ / "target" / ".tessak" / "notebook" / "changes")) {
    const auto change = Json::parse(read_file_text(entry.path()).value());
    EXPECT_EQ(change["workspaceId"], target_id);
    EXPECT_EQ(change["kind"], "note.upsert");
    paths.push_back(change["path"]);
  }
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"Runbooks/Notes-shared.MD", "Runbooks/nginx-502-shared-1.md",
                                             "Runbooks/nginx-502-shared.md"}));

  EXPECT_EQ(share(path_of("nginx-502.md"), "nope").error(), "not found: workspace nope");
  for (const auto& id : {path_of("notes.txt"), path_of("missing.md"), runbooks_.string()}) {
    EXPECT_EQ(share(id, target_id).error(), "only Markdown runbooks can be shared") << id;
  }
  // The target may be the active workspace itself.
  const std::string home_notes = host.call("workspace_info").value["notesPath"];
  EXPECT_EQ(share(path_of("nginx-502.md"), home_id).value, home_notes + "/Runbooks/nginx-502-shared.md");
  EXPECT_EQ(host.finish(), 0);

  // A reader of the target cannot write into it from another workspace.
  tessak::testing::set_member_role(dir_ / "target" / "tessak.workspace.json", "reader");
  TesthostProcess again(env_);
  EXPECT_EQ(again.call("runbooks_share_to_workspace",
                       args({{"id", path_of("nginx-502.md")}, {"targetWorkspaceId", target_id}, {"folder", "Runbooks"}}))
                .error(),
            "workspace role Reader cannot edit the Notebook");
  EXPECT_FALSE(fs::exists(target_notes + "/Runbooks/nginx-502-shared-2.md"));
  EXPECT_EQ(again.finish(), 0);
}

// Another member who may write into the runbooks folder plants symbolic links there to a file
// and a folder of the user's outside the notes folder, and one into a runbook folder that the
// user keeps elsewhere and linked in: what they lead to reaches no answer (nor, through the
// search, the assistant's memory), and each command's notice counts them. The user's own link
// is still searched, and so is another user's link that stays inside the notes folder.
TEST_F(RunbookTesthost, AnotherUsersLinksToOutsideTheNotesFolderAreLeftOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting a link as another user needs root";
  const auto outside = dir_ / "home";
  write_text_file(outside / "secret.md", "# Private nginx 502\nprivatetoken nginx 502 from web-01.prod.example.com\n");
  write_text_file(outside / "private" / "keys.md", "# Private keys\nprivatetoken\n");
  write_text_file(outside / "team-runbooks" / "team.md", "# Team nginx 502\nteamtoken nginx 502\n");
  write_text_file(notes_folder_ / "Notes" / "inside.md", "# Inside note\ninsidetoken\n");
  const auto link = [](const fs::path& target, const fs::path& at, bool planted) {
    fs::create_symlink(target, at);
    if (planted) {
      ASSERT_EQ(::lchown(at.c_str(), 65534, 65534), 0) << at.string();
    }
  };
  link(outside / "secret.md", runbooks_ / "planted.md", true);
  link(outside / "private", runbooks_ / "planted-folder", true);
  link(outside / "team-runbooks", runbooks_ / "team", false);
  link(outside / "secret.md", outside / "team-runbooks" / "planted-too.md", true);
  link(notes_folder_ / "Notes" / "inside.md", runbooks_ / "inside.md", true);

  TesthostProcess host(env_);
  const auto titles = [&](const std::string& query) {
    const auto reply = host.call("runbooks_search", args({{"folder", "Runbooks"}, {"query", query}}));
    EXPECT_TRUE(reply.ok) << reply.raw;
    std::vector<std::string> out;
    for (const auto& hit : reply.value) out.push_back(hit["title"]);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(titles("privatetoken"), std::vector<std::string>{});
  EXPECT_EQ(titles("nginx 502"), (std::vector<std::string>{"Nginx 502 upstream timeout", "Plain notes", "Team nginx 502"}));
  EXPECT_EQ(titles("insidetoken"), std::vector<std::string>{"Inside note"});
  const auto related = host.call("runbooks_related", args({{"folder", "Runbooks"}, {"id", path_of("nginx-502.md")}}));
  ASSERT_TRUE(related.ok) << related.raw;
  for (const auto& entry : related.value) EXPECT_NE(entry["title"], "Private nginx 502") << related.raw;
  EXPECT_EQ(related.value[0]["title"], "Team nginx 502") << related.raw;

  const auto notices = host.events_named("notes://left-out");
  ASSERT_EQ(notices.size(), 4u);
  for (const auto& notice : notices) {
    const std::string description = notice["description"];
    EXPECT_TRUE(description.starts_with("3 runbooks behind another user's links to outside the notes folder: "))
        << description;
    std::vector<std::string> files = notice["files"];
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Runbooks/planted-folder", "Runbooks/planted.md",
                                               "Runbooks/team/planted-too.md"}));
    EXPECT_EQ(notice["moreFiles"], 0);
  }
  EXPECT_EQ(notices.back()["title"], "Left out of related runbooks");

  // Nor can the planted link be shared into a workspace, nor read as a runbook.
  const std::string home_id = host.call("workspace_info").value["id"];
  EXPECT_EQ(host.call("runbooks_share_to_workspace",
                      args({{"id", path_of("planted.md")}, {"targetWorkspaceId", home_id}, {"folder", "Shared"}}))
                .error(),
            "path is outside the vault");
  EXPECT_EQ(host.call("runbooks_read", args({{"id", path_of("planted.md")}})).error(), "path is outside the vault");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(RunbookTesthost, ReadersReadButCannotChange) {
  tessak::testing::start_with_member_role(env_, dir_, "reader");

  TesthostProcess host(env_);
  const auto refused = "workspace role Reader cannot edit the Notebook";
  const auto doc = path_of("nginx-502.md");
  EXPECT_TRUE(host.call("runbooks_read", args({{"id", doc}})).ok);
  EXPECT_TRUE(host.call("runbooks_comments", args({{"id", doc}})).ok);
  EXPECT_EQ(host.call("runbooks_save", args({{"id", doc}, {"content", ""}})).error(), refused);
  EXPECT_EQ(host.call("runbooks_create", args({{"folder", ""}, {"title", "x"}})).error(), refused);
  EXPECT_EQ(host.call("runbooks_delete", args({{"id", doc}})).error(), refused);
  EXPECT_EQ(host.call("runbooks_comment_add", args({{"id", doc}, {"anchorText", ""}, {"body", "b"}, {"author", ""}})).error(),
            refused);
  EXPECT_EQ(host.call("runbooks_comment_delete", args({{"id", doc}, {"threadId", "t"}})).error(), refused);
  EXPECT_EQ(host.call("runbooks_share_to_workspace",
                      args({{"id", doc}, {"targetWorkspaceId", "x"}, {"folder", ""}})).error(),
            refused);
  EXPECT_FALSE(fs::exists(notes_folder_ / ".tessak"));
  EXPECT_TRUE(fs::exists(doc));
  EXPECT_EQ(host.finish(), 0);
}

constexpr off_t kMiB = off_t{1} << 20;

// A runbook whose first line would match the search, stretched by a hole to `size` bytes.
void write_sparse(const fs::path& path, off_t size) {
  write_text_file(path, "# Large nginx 502 [[Plan]]\nnginx 502 on web-01.prod.example.com\n");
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

// Runbook search, related runbooks and the note links over a notes folder that holds large
// Markdown files, as a shared folder may: sparse files that take no disk but claim tens of MiB.
// Each command answers with the runbooks and notes of usual size, leaves the large ones out
// unread and tells the page which, and the host goes on answering.
class LargeNotes : public NotesFolderTesthost, public ::testing::WithParamInterface<LargeFilesCase> {
 protected:
  void SetUp() override {
    write_text_file(runbooks_ / "nginx-502.md",
          "---\ntitle: Nginx 502 upstream timeout\ntags: [nginx]\n---\nnginx returned 502 from web-01.prod.example.com\n"
          "See [[Plan]].\n");
    // Closer to it than the large ones, which share its service, error and host but not its tag.
    write_text_file(runbooks_ / "nginx-reload.md",
          "---\ntitle: Nginx reload\ntags: [nginx]\n---\nnginx 502 on web-01.prod.example.com after a reload\n");
    write_text_file(notes_folder_ / "Plan.md", "# Plan\n[[Runbooks/nginx-502]]\n");
    const auto& c = GetParam();
    for (int i = 0; i < c.count; ++i) write_sparse(runbooks_ / fmt::format("large-{:02}.md", i), c.size);
  }
};

TEST_P(LargeNotes, EachCommandAnswersWithTheUsualFilesAndNamesTheLeftOut) {
  const auto& c = GetParam();
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // Reading and preparing the 64 MiB that one command may read takes minutes under a sanitizer;
  // the plain build reads it.
  if (c.left_out < c.count) GTEST_SKIP() << "reads 64 MiB three times";
#endif
  TesthostProcess host(env_);
  const std::string target = path_of("nginx-502.md");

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
  EXPECT_TRUE(link_from(notes_folder_ / "Plan.md")) << links_reply.raw;
  EXPECT_EQ(links_reply.value.size(), 2u + static_cast<std::size_t>(c.count - c.left_out)) << links_reply.raw;

  EXPECT_TRUE(host.wait_reply(clock).ok);

  // One notice per command, each naming a few of the files it left out and counting the rest.
  const auto notices = host.events_named("notes://left-out");
  ASSERT_EQ(notices.size(), 3u);
  const std::pair<const char*, const char*> told[] = {
      {"Left out of runbook search", "runbook"}, {"Left out of related runbooks", "runbook"}, {"Left out of note links", "note"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(notices[i]["title"], told[i].first);
    const std::string description = notices[i]["description"];
    const auto start = fmt::format("{} {}{} {}", c.left_out, told[i].second, c.left_out == 1 ? "" : "s", c.description_start);
    EXPECT_TRUE(description.starts_with(start)) << description;
    const std::size_t named = static_cast<std::size_t>(std::min(c.left_out, 3));
    ASSERT_EQ(notices[i]["files"].size(), named);
    EXPECT_EQ(notices[i]["moreFiles"], static_cast<std::size_t>(c.left_out) - named);
    for (const auto& file : notices[i]["files"]) {
      EXPECT_TRUE(file.get<std::string>().starts_with("Runbooks/large-")) << file;
      EXPECT_NE(description.find(file.get<std::string>()), std::string::npos) << description;
    }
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
