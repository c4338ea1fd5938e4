#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/json/write.hpp"

namespace tessak {

// A wiki link ("[[Plan]]") from one note to another, both as full paths.
struct NoteLink {
  std::string source;
  std::string target;

  json::Json to_json() const;
};

// Every resolvable wiki link of every Markdown note in the vault, in walk order and, within a
// note, in text order. Embeds ("![[…]]"), links to missing notes and links of a note to
// itself are left out; the same pair may occur several times.
std::vector<NoteLink> collect_wiki_links(const std::filesystem::path& vault_root);

json::Json wiki_links_json(const std::vector<NoteLink>& links);

}  // namespace tessak
