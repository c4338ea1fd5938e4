// tessak-label: threaded

// Installations of one team workspace make a note of one name at the same moment: a note written
// or created on one, a note arriving from elsewhere applied on another, an import on a third. A
// new item takes its name only while nothing is there, so whatever a call answered ok is kept: a
// note answered as written is at its name (unless a save replaced it, as a save may), a conflict
// copy holds the text it was answered for, an imported file holds what it brought in, and no two
// answers name one file.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/two_installations.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::TesthostProcess;

// Rounds per race: enough that the calls meet between a look at the name and its taking many
// times over, few enough to stay within seconds.
constexpr int kRounds = 40;

// A call sent to one installation, and its reply once it came.
struct Sent {
  TesthostProcess* host = nullptr;
  long id = 0;
  TesthostProcess::Reply reply;
};

class NewNotesRace : public testing::TwoInstallationsOnOneFolder {
 protected:
  NewNotesRace() : TwoInstallationsOnOneFolder("bea") {}

  void SetUp() override {
    call(a_, "workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
    N = notes_path(a_);
    notes_ = N;
    join_b("Bea", "operator");
    ASSERT_EQ(notes_path(b_), N);
    // The owner's program started a second time: a third writer of the folder.
    c_.emplace(testing::isolated_environment(dir_a_, "ann", "laptop-a"));
    ASSERT_EQ(notes_path(*c_), N);
  }

  // The calls sent to their installations one right after the other, so that they run at once,
  // and their replies.
  static std::vector<Sent> at_once(const std::vector<std::tuple<TesthostProcess*, std::string, Json>>& calls) {
    std::vector<Sent> sent;
    for (const auto& [host, command, args] : calls) sent.push_back({host, host->send(command, args.dump()), {}});
    for (auto& each : sent) each.reply = each.host->wait_reply(each.id);
    return sent;
  }

  Json incoming(const std::string& name, const std::string& text) const {
    return {{"root", N}, {"path", name}, {"content", text}, {"deviceLabel", "peer"}};
  }

  // What an applied incoming note answered ok for: the file that holds its text, relative to the
  // notes folder; none when it was answered as written at its name.
  static std::optional<std::string> copy_of(const TesthostProcess::Reply& reply) {
    if (reply.value["action"] == "conflict_copy") return reply.value["conflictCopyPath"].get<std::string>();
    return std::nullopt;
  }

  std::string text_at(const std::string& relative) const {
    return read_file_text(notes_ / relative).value_or("<no file>");
  }

  // An incoming note answered ok keeps its text: at its name when written there (or "unchanged",
  // which these distinct texts never are), else in the copy it was answered. `saved` is the text
  // of a save of the name answered ok, which may replace what was written there.
  void expect_incoming_kept(const Sent& sent, const std::string& name, const std::string& text,
                            const std::optional<std::string>& saved, std::set<std::string>& answered) {
    ASSERT_TRUE(sent.reply.ok) << sent.reply.raw;
    EXPECT_NE(sent.reply.value["action"], "unchanged") << sent.reply.raw;
    if (const auto copy = copy_of(sent.reply)) {
      EXPECT_EQ(text_at(*copy), text) << *copy;
      EXPECT_TRUE(answered.insert(*copy).second) << "answered twice: " << *copy;
    } else if (!saved) {
      EXPECT_EQ(text_at(name), text) << name << ": " << sent.reply.raw;
    }
  }

  std::string N;
  fs::path notes_;
  std::optional<TesthostProcess> c_;
  testing::TempDir picked_;
};

// A new note saved on one installation while two others apply an incoming note of that name: the
// save answered ok is at the name, each incoming note is at the name or in a copy of its own.
TEST_F(NewNotesRace, ASaveOfANewNoteAndIncomingNotesKeepEveryText) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = fmt::format("w-{}.md", round);
    const std::string saved = fmt::format("saved {}", round);
    const std::string from_b = fmt::format("incoming {} to b", round);
    const std::string from_c = fmt::format("incoming {} to c", round);
    const auto sent = at_once({{&a_, "notes_write", {{"root", N}, {"path", N + "/" + name}, {"content", saved}}},
                               {&b_, "notebook_apply_incoming_note", incoming(name, from_b)},
                               {&*c_, "notebook_apply_incoming_note", incoming(name, from_c)}});
    SCOPED_TRACE(name);
    // A save may find the name taken by a different note meanwhile: it is then refused, never
    // saved over that note.
    if (sent[0].reply.ok) {
      EXPECT_EQ(text_at(name), saved);
    } else {
      EXPECT_EQ(sent[0].reply.error(),
                (notes_ / name).string() + " was made by another writer meanwhile; not saved over it");
    }
    std::set<std::string> answered;
    const auto save = sent[0].reply.ok ? std::optional(saved) : std::nullopt;
    expect_incoming_kept(sent[1], name, from_b, save, answered);
    expect_incoming_kept(sent[2], name, from_c, save, answered);
    if (::testing::Test::HasFailure()) break;
  }
}

// Two imports of one name beside an incoming note of that name: each import's answer names a file
// of its own that holds what it brought in, and the incoming note is at its name or in its copy.
TEST_F(NewNotesRace, ImportsBesideAnIncomingNoteKeepEveryText) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = fmt::format("i-{}.md", round);
    const std::string from_b = fmt::format("incoming {}", round);
    std::vector<std::string> imported;
    for (const std::string side : {"a", "c"}) {
      const auto source = picked_ / side / name;
      imported.push_back(fmt::format("imported {} by {}", round, side));
      ASSERT_TRUE(write_file_atomic(source, imported.back()));
    }
    const auto import_of = [&](const std::string& side) {
      return Json{{"root", N}, {"srcPath", (picked_ / side / name).string()}, {"destDir", nullptr}};
    };
    const auto sent = at_once({{&a_, "notes_import", import_of("a")},
                               {&b_, "notebook_apply_incoming_note", incoming(name, from_b)},
                               {&*c_, "notes_import", import_of("c")}});
    SCOPED_TRACE(name);
    std::set<std::string> answered;
    for (const auto& [at, text] : {std::pair{0, imported[0]}, std::pair{2, imported[1]}}) {
      ASSERT_TRUE(sent[at].reply.ok) << sent[at].reply.raw;
      const std::string path = sent[at].reply.value;
      const auto relative = fs::path(path).lexically_relative(notes_).string();
      EXPECT_EQ(text_at(relative), text) << path;
      EXPECT_TRUE(answered.insert(relative).second) << "answered twice: " << path;
    }
    expect_incoming_kept(sent[1], name, from_b, std::nullopt, answered);
    if (!copy_of(sent[1].reply)) {
      EXPECT_TRUE(answered.insert(name).second) << "imported over " << name;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// Notes created under one name on three installations at once: each is answered a file of its
// own, none is refused.
TEST_F(NewNotesRace, NotesCreatedAtOnceEachGetANameOfTheirOwn) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = fmt::format("c-{}", round);
    const Json args = {{"root", N}, {"parent", N}, {"name", name}};
    const auto sent =
        at_once({{&a_, "notes_create", args}, {&b_, "notes_create", args}, {&*c_, "notes_create", args}});
    SCOPED_TRACE(name);
    std::set<std::string> answered;
    for (const auto& each : sent) {
      ASSERT_TRUE(each.reply.ok) << each.reply.raw;
      const std::string path = each.reply.value;
      EXPECT_TRUE(answered.insert(path).second) << "answered twice: " << path;
      EXPECT_TRUE(fs::is_regular_file(path)) << path;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tessak
