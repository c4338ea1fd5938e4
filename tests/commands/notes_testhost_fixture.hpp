#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "notebook/objects.hpp"
#include "support/member_role.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"

namespace tessak::testing {

using Json = nlohmann::ordered_json;

// One change as the notebook log lists it: kind, path relative to the notes folder and content hash
// (empty for none).
struct Recorded {
  std::string kind;
  std::string path;
  std::string hash;
  bool operator==(const Recorded&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Recorded& r) {
  return out << "{" << r.kind << ", " << r.path << ", " << (r.hash.empty() ? "null" : r.hash) << "}";
}

// Matches the changes `recorded` answers against these, in any order.
inline auto recorded_as(std::vector<Recorded> expected) {
  return ::testing::UnorderedElementsAreArray(std::move(expected));
}

inline std::string hash_of(std::string_view content) { return "sha256:" + sha256_hex(content); }

// Every entry below a folder: a file with its content, a link as "-> target", a folder as
// "<folder>". Two pictures of a folder taken around a test tell whether anything in it changed.
inline std::map<std::string, std::string> picture_of(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const auto relative = it->path().lexically_relative(folder).string();
    if (it->is_symlink()) entries[relative] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) entries[relative] = read_file_text(it->path()).value_or("<unreadable>");
    else entries[relative] = "<folder>";
  }
  return entries;
}

// A test host on an isolated home with a notes folder in a temporary folder next to a folder
// outside it; commands are called as the page calls them.
class NotesHost : public ::testing::Test {
 protected:
  NotesHost() {
    std::filesystem::create_directories(dir_ / "vault");
    std::filesystem::create_directories(dir_ / "outside");
    notes_folder = std::filesystem::canonical(dir_ / "vault");
    outside = std::filesystem::canonical(dir_ / "outside");
    V = notes_folder.string();
  }

  TesthostProcess::Reply call(const std::string& cmd, Json args = Json::object()) {
    return host_.call(cmd, args.dump());
  }
  // The answer of a call that must succeed.
  Json ok(const std::string& cmd, const Json& args = Json::object()) { return testing::answer_of(host_, cmd, args); }
  std::string error(const std::string& cmd, Json args = Json::object()) {
    const auto reply = call(cmd, std::move(args));
    EXPECT_FALSE(reply.ok) << cmd << ": " << reply.raw;
    return reply.ok ? "<ok>" : reply.error();
  }
  Json with_root(Json args) {
    Json out = {{"root", V}};
    for (auto& [key, value] : args.items()) out[key] = value;
    return out;
  }

  // The changes recorded since the last look, in log order. Changes recorded within the same
  // millisecond are listed by the random suffix of their ids, not in the order they were made,
  // so the fresh ones are told apart by id and compared with `recorded_as` in any order.
  std::vector<Recorded> recorded() {
    const Json changes = ok("notebook_changes", {{"limit", 500}});
    std::vector<Recorded> fresh;
    for (const auto& c : changes) {
      if (!seen_.insert(c["changeId"].get<std::string>()).second) continue;
      fresh.insert(fresh.begin(), {c["kind"], c["path"], c["contentHash"].is_null() ? "" : c["contentHash"]});
    }
    return fresh;
  }

  void write(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string read(const std::filesystem::path& path) { return read_file_text(path).value_or("<missing>"); }

  // Sets the local member's role in the active workspace's manifest.
  void set_role(const std::string& role) { set_member_role(app_data_manifest(dir_), role); }

  TempDir dir_;
  std::filesystem::path notes_folder;
  std::filesystem::path outside;
  std::string V;

 private:
  TesthostProcess host_{isolated_environment(dir_)};
  std::set<std::string> seen_;
};

}  // namespace tessak::testing
