#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/json/record.hpp"
#include "notes/read_budget.hpp"

namespace tessak {

// A wiki link ("[[Plan]]") from one note to another, both as full paths.
struct NoteLink {
  std::string source;
  std::string target;
};

template <>
struct json::Describe<NoteLink> {
  static constexpr auto record = json::describe_record<NoteLink>(
      "NoteLink", json::required("source", &NoteLink::source), json::required("target", &NoteLink::target));
};

// Every resolvable wiki link of every Markdown note in the notes folder that the read budget
// takes, in walk order and, within a note, in text order; the notes it does not take go to
// `left_out`, unread. Embeds ("![[…]]"), links to missing notes and links of a note to itself
// are left out; the same pair may occur several times.
std::vector<NoteLink> collect_wiki_links(const std::filesystem::path& notes_root, std::vector<LeftOutFile>& left_out);

}  // namespace tessak
