#include "notes/wiki_links.hpp"

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "common/path_parts.hpp"
#include "common/utf8.hpp"
#include "notes/path_guard.hpp"
#include "notes/notes_folder_names.hpp"
#include "notes/notes_folder_walk.hpp"
#include "common/record_files.hpp"

namespace tessak {
namespace {

// The link texts of a note, cut at "|" (alias) or "#" (heading) and trimmed.
std::vector<std::string> link_texts(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = text.find("[[", at)) != std::string_view::npos) {
    if (at > 0 && text[at - 1] == '!') {
      at += 2;
      continue;
    }
    const auto close = text.find("]]", at + 2);
    if (close == std::string_view::npos) {
      at += 1;
      continue;
    }
    std::string_view inner = text.substr(at + 2, close - at - 2);
    inner = inner.substr(0, inner.find_first_of("|#"));
    inner = trim_unicode_white_space(inner);
    if (!inner.empty()) out.emplace_back(inner);
    at = close + 2;
  }
  return out;
}

bool is_regular_file_inside(const std::filesystem::path& path, const std::filesystem::path& notes_root) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(path, ec);
  return !ec && path_is_within(canonical, notes_root);
}

std::optional<std::filesystem::path> resolve_link(const std::filesystem::path& notes_root, const std::string& text) {
  const std::string note_name = is_markdown_path(text) ? text : text + ".md";
  auto direct = notes_root / note_name;
  // A link text that climbs out of the notes folder ("../x", "/etc/x") is looked up by name
  // instead.
  if (is_regular_file_inside(direct, notes_root)) return direct;
  const auto name = final_name(std::filesystem::path(note_name));
  if (!name || !is_valid_utf8(*name)) return std::nullopt;
  return find_file_by_name(notes_root, *name);
}

}  // namespace

std::vector<NoteLink> collect_wiki_links(const std::filesystem::path& notes_root, std::vector<LeftOutFile>& left_out) {
  std::vector<NoteLink> links;
  ReadBudget budget;
  walk_notes_folder(notes_root, std::nullopt, [&](const NotesFile& file) {
    if (file.leads_outside || !is_markdown_path(file.path)) return false;
    if (const auto reason = budget.take(file.size)) {
      left_out.push_back({path_text(file.path.lexically_relative(notes_root)), file.size, *reason});
      return false;
    }
    const auto text = read_utf8_file(file.path, file.size);
    if (!text) return false;
    const std::string source = path_text(file.path);
    for (const auto& link : link_texts(*text)) {
      const auto target = resolve_link(notes_root, link);
      if (!target) continue;
      std::string target_text = path_text(*target);
      if (target_text != source) links.push_back({source, std::move(target_text)});
    }
    return false;
  });
  return links;
}

}  // namespace tessak
