#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runbooks/front_matter.hpp"

namespace tessak {

// One runbook as the folder walk yields it.
struct RunbookRecord {
  std::string id;        // the file's full path
  std::string rel_path;  // relative to the notes root
  std::string title;
  std::vector<std::string> tags;
  std::string body;
  std::optional<std::string> date;
};

// The front-matter title when it is not blank, else the body's first heading, else the file
// name without its last extension.
std::string settle_title(const FrontMatter& front_matter, const std::filesystem::path& file);

// The front-matter date when it is not blank, else the file's modification time as its reader
// found it (`modified`, taken from the status of what it read) in RFC 3339; none when that is
// unknown or cannot be shown.
std::optional<std::string> settle_date(const FrontMatter& front_matter, const std::optional<timespec>& modified);

// The path relative to the notes root, or the whole path when it does not lie under the root;
// as text with invalid bytes replaced.
std::string notes_relative_text(const std::filesystem::path& notes_root, const std::filesystem::path& path);

}  // namespace tessak
