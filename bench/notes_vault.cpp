// The notes vault at scale: listing a vault of 10,000 notes in 500 folders as the tree, and
// 2,000 consecutive note saves each recorded in the change log. A recording lists the
// `changes` folder to find its parent, so a save gets slower as the log grows; the save
// benchmark reports the mean of the first 100 saves against the last 100.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "notes/note_files.hpp"
#include "notes/notes_tree.hpp"
#include "workspace/workspace_open.hpp"
#include "private_home.hpp"

namespace {

using namespace tessak;
namespace fs = std::filesystem;

constexpr int kFolders = 500;
constexpr int kNotesPerFolder = 20;
constexpr int kSaves = 2000;
constexpr int kWindow = 100;

using tessak::bench::private_home;

void BM_NotesTree(benchmark::State& state) {
  const fs::path vault = fs::canonical(private_home()) / "tree-vault";
  for (int f = 0; f < kFolders; ++f) {
    const fs::path folder = vault / ("folder " + std::to_string(f));
    fs::create_directories(folder);
    for (int n = 0; n < kNotesPerFolder; ++n) std::ofstream(folder / ("Note " + std::to_string(n) + ".md")) << "# note\n";
  }
  for (auto _ : state) {
    auto tree = walk_notes_tree(vault);
    if (!tree || tree->size() != kFolders) state.SkipWithError("tree walk failed");
    benchmark::DoNotOptimize(tree);
  }
  state.counters["notes"] = kFolders * kNotesPerFolder;
}
BENCHMARK(BM_NotesTree)->Unit(benchmark::kMillisecond);

void BM_RecordedSaves(benchmark::State& state) {
  const fs::path home = private_home();
  if (!current_workspace(std::nullopt)) {
    state.SkipWithError("no workspace");
    return;
  }
  for (auto _ : state) {
    const fs::path vault = fs::canonical(home) / ("save-vault-" + std::to_string(state.iterations()));
    fs::create_directories(vault);
    const std::string note = (vault / "note.md").string();
    double first_ms = 0;
    double last_ms = 0;
    for (int i = 0; i < kSaves; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (!write_note(vault, note, "save " + std::to_string(i))) {
        state.SkipWithError("save failed");
        return;
      }
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      if (i < kWindow) first_ms += took.count();
      if (i >= kSaves - kWindow) last_ms += took.count();
    }
    state.counters["first100_ms_per_save"] = first_ms / kWindow;
    state.counters["last100_ms_per_save"] = last_ms / kWindow;
  }
}
BENCHMARK(BM_RecordedSaves)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
