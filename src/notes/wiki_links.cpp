#include "notes/wiki_links.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "common/path_parts.hpp"
#include "common/real_path.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"
#include "notes/notes_folder_walk.hpp"
#include "notes/path_guard.hpp"

namespace tessak {
namespace {

// Calls `found` with each link text of a note, cut at "|" (alias) or "#" (heading) and trimmed.
template <class Found>
void for_each_link_text(std::string_view text, Found&& found) {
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
    if (!inner.empty()) found(inner);
    at = close + 2;
  }
}

// Whether the link text, taken from the open notes folder as a path (links followed), leads to a
// regular file inside it.
bool is_regular_file_inside(const RootFolder& notes_root, const std::string& relative) {
  const UniqueFd fd(::openat(notes_root.fd(), relative.c_str(), O_PATH | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto canonical = canonical_path_of(fd.get(), notes_root.path() / relative);
  return canonical && path_is_within(*canonical, notes_root.path());
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The link texts of one call resolved to their targets, each distinct text once: a note made
// of links names the same few notes again and again, and a name not at the root is looked up
// in one index of the notes folder rather than by a walk of it each time.
class LinkResolver {
 public:
  explicit LinkResolver(const RootFolder& notes_root) : notes_root_(notes_root), names_(notes_root) {}

  // The target's full path; null when the link leads nowhere; none for a new text past the most
  // one call looks up.
  std::optional<const std::string*> resolve(std::string_view text) {
    if (const auto known = resolved_.find(text); known != resolved_.end()) return target(known->second);
    if (resolved_.size() >= kMaxLinkNamesLookedUp) return std::nullopt;
    std::string key(text);
    const auto found = look_up(key);
    resolved_.emplace(std::move(key), found);
    return target(found);
  }

 private:
  static constexpr std::uint32_t kNowhere = UINT32_MAX;

  const std::string* target(std::uint32_t index) const { return index == kNowhere ? nullptr : &targets_[index]; }

  std::uint32_t look_up(const std::string& text) {
    const std::string note_name = is_markdown_path(text) ? text : text + ".md";
    // A link text that climbs out of the notes folder ("../x", "/etc/x") is looked up by name
    // instead.
    if (is_regular_file_inside(notes_root_, note_name)) return add_target(path_text(notes_root_.path() / note_name));
    const auto name = final_name(std::filesystem::path(note_name));
    if (!name || !is_valid_utf8(*name)) return kNowhere;
    const auto* found = names_.find(*name);
    return found ? add_target(path_text(*found)) : kNowhere;
  }

  std::uint32_t add_target(std::string path) {
    const auto [at, added] = target_index_.try_emplace(std::move(path), static_cast<std::uint32_t>(targets_.size()));
    if (added) targets_.push_back(at->first);
    return at->second;
  }

  const RootFolder& notes_root_;
  NotesNameIndex names_;
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> resolved_;
  std::unordered_map<std::string, std::uint32_t> target_index_;
  // A deque keeps the texts in place as it grows: a resolved link points at its target's.
  std::deque<std::string> targets_;
};

}  // namespace

WikiLinks collect_wiki_links(const RootFolder& notes_root) {
  WikiLinks found;
  ReadBudget budget;
  LinkResolver resolver(notes_root);
  const auto stopped_at = walk_notes_folder(notes_root, std::nullopt, [&](const NotesFile& file) {
    if (file.leads_outside || !is_markdown_path(file.path)) return false;
    if (const auto reason = budget.take(file.size)) {
      found.left_out_notes.push_back({path_text(file.path.lexically_relative(notes_root.path())), file.size, *reason});
      return false;
    }
    const auto text = read_walked_file(file, file.size);
    if (!text || !is_valid_utf8(*text)) return false;
    const std::string source = path_text(file.path);
    for_each_link_text(*text, [&](std::string_view link) {
      const auto resolved = resolver.resolve(link);
      if (!resolved) {
        ++found.links_not_looked_up;
        return;
      }
      const std::string* target = *resolved;
      if (!target || *target == source) return;
      if (found.links.size() < kMaxNoteLinks) found.links.push_back({source, *target});
      else ++found.left_out_links;
    });
    return false;
  });
  if (stopped_at) {
    found.left_out_notes.push_back(
        {path_text(stopped_at->lexically_relative(notes_root.path())), 0, LeftOutReason::PastWalk});
  }
  return found;
}

std::size_t compact_text_size_hint(const std::vector<NoteLink>& links) {
  // {"source":"","target":""} and a comma
  constexpr std::size_t kFixed = 27;
  std::size_t size = 2;
  for (const auto& link : links) size += kFixed + link.source.size() + link.target.size();
  return size;
}

std::string left_out_links_description(const WikiLinks& found) {
  const auto links = [](std::size_t count) { return fmt::format("{} link{}", count, count == 1 ? "" : "s"); };
  std::string description;
  if (found.left_out_links > 0) {
    description = fmt::format("{} past the {} answered at most at once", links(found.left_out_links), kMaxNoteLinks);
  }
  if (found.links_not_looked_up > 0) {
    if (!description.empty()) description += "; ";
    description += fmt::format("{} to names past the {} looked up at most at once", links(found.links_not_looked_up),
                               kMaxLinkNamesLookedUp);
  }
  return description;
}

}  // namespace tessak
