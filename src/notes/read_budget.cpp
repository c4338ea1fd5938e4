#include "notes/read_budget.hpp"

#include <fmt/format.h>

#include "common/byte_size.hpp"

namespace tessak {
namespace {

// Names shown for each reason; the rest are counted.
constexpr std::size_t kNamesShown = 3;

std::string counted(std::size_t count, std::string_view noun) {
  return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

std::string part_for(const std::vector<LeftOutFile>& files, LeftOutReason reason, std::string_view noun,
                     std::string_view why) {
  std::size_t count = 0;
  std::string names;
  for (const auto& file : files) {
    if (file.reason != reason) continue;
    if (count < kNamesShown) {
      if (count > 0) names += ", ";
      names += file.rel_path;
    }
    ++count;
  }
  if (count == 0) return {};
  if (count > kNamesShown) names += fmt::format(" and {} more", count - kNamesShown);
  return fmt::format("{} {}: {}", counted(count, noun), why, names);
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
  if (too_large.empty() || past_total.empty()) return too_large + past_total;
  return too_large + "; " + past_total;
}

}  // namespace tessak
