/*
 * Finds free names for new items by no-follow look-ups in a folder opened below the notes root.
 * unique_child_path only answers a name for a later write, while write_at_free_dashed_name writes
 * first and lets place_at_first_free_name take the name. The two number names differently: "{stem}
 * n.{ext}" and "{base}-n{suffix}".
 */
#include "notes/notes_folder_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "common/free_name.hpp"
#include "common/path_parts.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"

namespace tessak {
namespace {

// Without following links, a dangling link counts as present. Any failed look-up, not only a
// missing name, counts as free.
bool entry_exists_in(int folder_fd, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

Result<std::filesystem::path> unique_child_path(const RootFolder& notes_root, const std::filesystem::path& candidate) {
  const auto parent = candidate.parent_path();
  const auto folder = TRY(open_folder_below(notes_root, relative_below(notes_root.path(), parent)));
  // A folder that is not there takes any name; writing into it then fails as it must.
  if (!folder) return candidate;
  // numbered_child_path makes each candidate, and the no-follow look-up judges whether it is free.
  return first_free_name(
      parent, [&](unsigned n) { return numbered_child_path(candidate, n); },
      [&](const std::filesystem::path& path) { return !entry_exists_in(folder->get(), path.filename().native()); });
}

std::filesystem::path numbered_child_path(const std::filesystem::path& candidate, unsigned n) {
  if (n == 0) return candidate;
  const std::string name = candidate.filename().native();
  const std::string_view stem = name_stem(name);
  const auto extension = name_extension(name);
  // For "notes/archive.tar.gz" and n 2, the stem "archive.tar" and the extension "gz" give
  // "notes/archive.tar 2.gz". A name with no extension gives "New Folder 2".
  return candidate.parent_path() /
         (extension ? fmt::format("{} {}.{}", stem, n, *extension) : fmt::format("{} {}", stem, n));
}

Result<std::filesystem::path> write_at_free_dashed_name(const RootFolder& folder, std::string_view base,
                                                        std::string_view suffix, std::string_view content,
                                                        std::optional<mode_t> mode) {
  // For base "comment" and suffix ".md", n 0 gives "comment.md" and n 2 gives "comment-2.md".
  const auto name_of = [&](unsigned n) {
    return (n == 0 ? std::string(base) : fmt::format("{}-{}", base, n)) + std::string(suffix);
  };
  auto file = TRY(NewFile::write(folder.fd(), name_of(0), content, mode));
  return place_at_first_free_name(file, folder.path(), [&](unsigned n) { return folder.path() / name_of(n); });
}

}  // namespace tessak
