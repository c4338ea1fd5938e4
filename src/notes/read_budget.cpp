/*
 * Counts each note's bytes against the read budget and turns the notes a command left out into one
 * notice. ReadBudget::take checks the per-file bound before the total, so an oversized file never
 * draws on what is left. left_out_description builds one part for each reason and joins them with
 * "; " in the order TooLarge, PastTotal, ForeignLink, PastWalk. left_out_names_shown lists the
 * named files in that same order.
 */
#include "notes/read_budget.hpp"

#include <fmt/format.h>

#include "common/byte_size.hpp"

namespace tessak {
namespace {

// Names shown for each reason, which a notice shows on a line or two; the rest are counted.
constexpr std::size_t kNamesShown = 3;

// Appends "s" unless the count is exactly one: 1 runbook, 0 runbooks, 4 runbooks.
std::string counted(std::size_t count, std::string_view noun) {
  return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

// The files of one reason that are named, and how many there are.
struct Named {
  std::vector<const LeftOutFile*> shown;
  std::size_t count = 0;
};

// Counts every file of the reason but keeps pointers to only the first kNamesShown in walk order;
// they point into `files`, so they hold only while that vector lives unchanged.
Named named_for(const std::vector<LeftOutFile>& files, LeftOutReason reason) {
  Named named;
  for (const auto& file : files) {
    if (file.reason != reason) continue;
    if (named.shown.size() < kNamesShown) named.shown.push_back(&file);
    ++named.count;
  }
  return named;
}

constexpr LeftOutReason kReasons[] = {LeftOutReason::TooLarge, LeftOutReason::PastTotal, LeftOutReason::ForeignLink,
                                      LeftOutReason::PastWalk};

std::string part_for(const std::vector<LeftOutFile>& files, LeftOutReason reason, std::string_view noun,
                     std::string_view why) {
  const auto named = named_for(files, reason);
  if (named.count == 0) return {};
  std::string names;
  for (const auto* file : named.shown) {
    if (!names.empty()) names += ", ";
    names += file->rel_path;
  }
  // With 5 files of the reason, 3 are named and " and 2 more" follows.
  if (named.count > named.shown.size()) names += fmt::format(" and {} more", named.count - named.shown.size());
  return fmt::format("{} {}: {}", counted(named.count, noun), why, names);
}

// What follows the walk's stop is unseen, so it is not counted: the notice says where it began.
std::string past_walk_part(const std::vector<LeftOutFile>& files, std::string_view noun) {
  const auto named = named_for(files, LeftOutReason::PastWalk);
  if (named.count == 0) return {};
  // A count above zero means at least one file was kept in shown, so front() is the first PastWalk
  // entry met.
  return fmt::format("{}s past the {} files and folders walked at most at once, from {} on", noun, kMaxWalkedEntries,
                     named.shown.front()->rel_path);
}

}  // namespace

std::optional<LeftOutReason> ReadBudget::take(std::uint64_t bytes) {
  if (bytes > most_per_file_) return LeftOutReason::TooLarge;
  if (bytes > left_) return LeftOutReason::PastTotal;
  left_ -= bytes;
  return std::nullopt;
}

std::string left_out_description(const std::vector<LeftOutFile>& files, std::string_view noun) {
  const auto too_large = part_for(files, LeftOutReason::TooLarge, noun,
                                  fmt::format("larger than {}", byte_size_text(kMaxScannedNoteBytes)));
  const auto past_total = part_for(files, LeftOutReason::PastTotal, noun,
                                   fmt::format("past the {} read at most at once", byte_size_text(kMaxScannedBytes)));
  const auto foreign = part_for(files, LeftOutReason::ForeignLink, noun,
                                "behind another user's links to outside the notes folder");
  std::string description;
  // Empty parts are skipped so no stray "; " appears; when nothing was left out the result is
  // empty.
  for (const auto& part : {too_large, past_total, foreign, past_walk_part(files, noun)}) {
    if (part.empty()) continue;
    if (!description.empty()) description += "; ";
    description += part;
  }
  return description;
}

std::vector<std::string> left_out_names_shown(const std::vector<LeftOutFile>& files) {
  std::vector<std::string> names;
  for (const auto reason : kReasons) {
    for (const auto* file : named_for(files, reason).shown) names.push_back(file->rel_path);
  }
  return names;
}

}  // namespace tessak
