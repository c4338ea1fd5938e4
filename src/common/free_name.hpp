#pragma once

#include <concepts>
#include <filesystem>

#include "common/error.hpp"
#include "common/files.hpp"

namespace tessak {

// New items never overwrite an existing one, so a taken name is numbered until a free one is
// found. The search is bounded: a folder that somehow answers "taken" for every candidate (a
// name the file system sees differently from the one checked) must fail, never spin.
inline constexpr unsigned kFreeNameCandidates = 4096;

// Io naming the folder in which no free name was found.
AppError no_free_name(const std::filesystem::path& folder);

// The first of candidate(0), candidate(1), … that `is_free` accepts. `is_free` answers bool or
// Result<bool>.
template <class Candidate, class IsFree>
Result<std::filesystem::path> first_free_name(const std::filesystem::path& folder, Candidate candidate,
                                              IsFree is_free) {
  for (unsigned n = 0; n < kFreeNameCandidates; ++n) {
    std::filesystem::path path = candidate(n);
    if constexpr (std::same_as<decltype(is_free(path)), bool>) {
      if (is_free(path)) return path;
    } else {
      if (TRY(is_free(path))) return path;
    }
  }
  return fail(no_free_name(folder));
}

// The first of candidate(0), candidate(1), … (paths of entries of the folder the new file was
// written in) that is free at the very moment the file takes it (NewFile::place_as): two writers
// that look for a free name at once never both end at one.
template <class Candidate>
Result<std::filesystem::path> place_at_first_free_name(NewFile& file, const std::filesystem::path& folder,
                                                       Candidate candidate) {
  for (unsigned n = 0; n < kFreeNameCandidates; ++n) {
    std::filesystem::path path = candidate(n);
    if (TRY(file.place_as(path.filename().native()))) return path;
  }
  return fail(no_free_name(folder));
}

}  // namespace tessak
