// Note links (`notes_links` through the dispatcher, answer text and all) over notes folders made
// to cost: a vault of 1,000 notes in 10 folders with an index note that links each, the same
// beside a note of 2 MiB of links to 150,000 different missing notes, one note of 2 MiB of links
// to a note in a sub-folder, and 32 such notes, the 64 MiB that one call reads. Each reports the
// links answered, the answer's size and the process's peak resident memory so far (run one
// case alone to read it for that case). Beside them, the size of the notice that tells the page
// of 10,000 runbooks left out of a search, sent at every pause in typing.

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "commands/left_out_event.hpp"
#include "backend.hpp"
#include "private_home.hpp"

namespace {

using namespace tessak;
namespace fs = std::filesystem;

constexpr std::size_t kFloodBytes = (std::size_t{2} << 20) - 4096;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A note of one link after another, each made by `link` from its number, up to kFloodBytes.
template <class Link>
void write_flood(const fs::path& path, Link&& link) {
  std::string text;
  text.reserve(kFloodBytes);
  for (int i = 0;; ++i) {
    const auto line = link(i) + "\n";
    if (text.size() + line.size() > kFloodBytes) break;
    text += line;
  }
  write(path, text);
}

void write_indexed_vault(const fs::path& folder) {
  std::string index = "# Index\n";
  for (int i = 0; i < 1000; ++i) {
    write(folder / fmt::format("Team {:02}", i % 10) / fmt::format("Note {:04}.md", i),
          fmt::format("# Note {}\nBack to the [[Index]]; see also [[Note {:04}]].\n", i, (i + 1) % 1000));
    index += fmt::format("- [[Note {:04}]]\n", i);
  }
  write(folder / "Index.md", index);
}

enum class Vault { Indexed, IndexedAndMissing, OneFlood, FloodsAtTheTotal, MissingAtTheTotal };

const fs::path& vault(Vault which) {
  static const fs::path base = fs::canonical(tessak::bench::private_home()) / "link-vaults";
  static const fs::path folders[] = {base / "indexed", base / "missing", base / "one-flood", base / "floods", base / "missing-floods"};
  const auto& folder = folders[static_cast<int>(which)];
  if (fs::exists(folder)) return folder;
  write(folder / "Deep" / "Plans" / "Deep Plan.md", "# Deep plan\n");
  const auto to_deep_plan = [](int) { return std::string("[[Deep Plan]]"); };
  switch (which) {
    case Vault::Indexed: write_indexed_vault(folder); break;
    case Vault::IndexedAndMissing:
      write_indexed_vault(folder);
      write_flood(folder / "missing.md", [](int i) { return fmt::format("[[Missing {}]]", i); });
      break;
    case Vault::OneFlood: write_flood(folder / "Flood" / "flood-00.md", to_deep_plan); break;
    case Vault::FloodsAtTheTotal:
      for (int n = 0; n < 32; ++n) write_flood(folder / "Flood" / fmt::format("flood-{:02}.md", n), to_deep_plan);
      break;
    case Vault::MissingAtTheTotal:
      for (int n = 0; n < 32; ++n) {
        write_flood(folder / "Flood" / fmt::format("missing-{:02}.md", n),
                    [n](int i) { return fmt::format("[[Missing {}-{}]]", n, i); });
      }
      break;
  }
  return folder;
}

double peak_resident_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_NoteLinks(benchmark::State& state, Vault which) {
  const auto& folder = vault(which);
  tessak::bench::private_home();
  tessak::bench::Backend backend;
  const std::string args = fmt::format(R"({{"root":{}}})", nlohmann::json(folder.string()).dump());
  std::string answer;
  for (auto _ : state) {
    if (!backend.call("notes_links", args, &answer)) {
      state.SkipWithError(answer.c_str());
      return;
    }
  }
  state.counters["links"] = static_cast<double>(nlohmann::json::parse(answer).size());
  state.counters["answer_mb"] = static_cast<double>(answer.size()) / 1e6;
  state.counters["peak_rss_mib"] = peak_resident_mib();
}

class PayloadSize final : public EventSink {
 public:
  void emit(std::string, nlohmann::ordered_json payload) override { bytes = payload.dump().size(); }
  std::size_t bytes = 0;
};

void BM_LeftOutNotice(benchmark::State& state) {
  std::vector<LeftOutFile> files;
  for (int i = 0; i < 10'000; ++i) {
    files.push_back({fmt::format("Runbooks/incidents/2024/large-incident-report-{:05}.md", i), std::uint64_t{63} << 20,
                     LeftOutReason::TooLarge});
  }
  PayloadSize sink;
  for (auto _ : state) emit_left_out(sink, files, "Left out of runbook search", "runbook");
  state.counters["notice_bytes"] = static_cast<double>(sink.bytes);
}

BENCHMARK_CAPTURE(BM_NoteLinks, thousand_notes_with_index, Vault::Indexed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_NoteLinks, thousand_notes_and_150k_missing_names, Vault::IndexedAndMissing)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_NoteLinks, one_2_mib_note_of_links, Vault::OneFlood)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_NoteLinks, notes_of_links_at_64_mib, Vault::FloodsAtTheTotal)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_NoteLinks, missing_names_at_64_mib, Vault::MissingAtTheTotal)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LeftOutNotice)->Unit(benchmark::kMicrosecond);

}  // namespace
