#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessak {

// What one command that reads many notes at once (runbook search, related runbooks, wiki links)
// takes of them. Markdown of 2 MiB is hundreds of pages, so a note beyond that is a log or a
// file put there to be large; and the command runs on the thread that answers every other, so
// what it reads and holds is bounded as a whole as well, far above any team's runbooks.
inline constexpr std::size_t kMaxScannedNoteBytes = std::size_t{2} << 20;
inline constexpr std::size_t kMaxScannedBytes = std::size_t{64} << 20;

// The most entries one walk over the notes folder looks at: every name its folders list, a
// folder it enters counted by its name. Links to folders are followed, and folders that each
// link twice to the next make the paths through them double at every level, without a cycle.
// An ordinary vault of tens of thousands of notes in thousands of folders stays far below it,
// and the walk, which runs on the thread that answers every other command, looks at this many
// in a few seconds at most, however deep the links lead.
inline constexpr std::size_t kMaxWalkedEntries = std::size_t{1} << 17;

// TooLarge and PastTotal: left out by the read budget. ForeignLink: a runbook (or a folder of
// them) reached through another user's symbolic link to outside the notes folder, which the
// user never chose to have read. PastWalk: the walk stopped at its bound there, and everything
// after it in walk order is left out, unseen.
enum class LeftOutReason { TooLarge, PastTotal, ForeignLink, PastWalk };

// A note that such a command did not read.
struct LeftOutFile {
  std::string rel_path;  // relative to the notes root; for PastWalk, the first entry not looked at
  std::uint64_t bytes = 0;
  LeftOutReason reason = LeftOutReason::TooLarge;
};

// Decides, file by file in walk order, which notes one command reads, from the sizes their
// status claims, before a byte is read: a sparse file costs nothing to refuse. A file is read
// while it fits in what is left of the total; one that does not is left out, and smaller ones
// after it may still fit. The reader of a taken file must read no more than the size taken.
class ReadBudget {
 public:
  // `most_per_file`: the largest file that is read at all.
  explicit ReadBudget(std::uint64_t most_per_file = kMaxScannedNoteBytes) : most_per_file_(most_per_file) {}

  // None when a file of that size is read, else why it is left out.
  std::optional<LeftOutReason> take(std::uint64_t bytes);

 private:
  std::uint64_t most_per_file_;
  std::uint64_t left_ = kMaxScannedBytes;
};

// Counts the entries of one walk over the notes folder against kMaxWalkedEntries.
class WalkBudget {
 public:
  // False once the walk has looked at as many entries as it may: the entry is not looked at.
  bool take() {
    if (left_ == 0) return false;
    --left_;
    return true;
  }

 private:
  std::size_t left_ = kMaxWalkedEntries;
};

// What a person is told of the notes left out: "{n} runbooks larger than 2 MiB: a.md, b.md and
// 3 more; 1 runbook past the 64 MiB read at most at once: c.md; 1 runbook behind another
// user's links to outside the notes folder: d.md; runbooks past the 131072 files and folders
// walked at most at once, from e/f.md on". `noun` names one file ("runbook", "note"). Empty
// when nothing was left out.
std::string left_out_description(const std::vector<LeftOutFile>& files, std::string_view noun);

// The files that description names, in the order it names them.
std::vector<std::string> left_out_names_shown(const std::vector<LeftOutFile>& files);

}  // namespace tessak
