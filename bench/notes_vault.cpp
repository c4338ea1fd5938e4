// The notes folder at scale: listing a notes folder of 10,000 notes in 500 folders as the tree
// (alone, and as the `notes_tree` command against `find -printf` of the same names and times in
// paired rounds), 2,000 consecutive note saves each recorded in the change log (the mean of the
// first 100 saves against the last 100), and a save with no history against the same save with
// 100,000 change files in the log, in paired rounds.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include "common/json/write.hpp"
#include "notes/note_files.hpp"
#include "notes/notes_tree.hpp"
#include "notebook/notebook_paths.hpp"
#include "workspace/workspace_open.hpp"
#include "backend.hpp"
#include "paired_rounds.hpp"
#include "private_home.hpp"

namespace {

using namespace tessak;
namespace fs = std::filesystem;

constexpr int kFolders = 500;
constexpr int kNotesPerFolder = 20;
constexpr int kSaves = 2000;
constexpr int kWindow = 100;

using tessak::bench::private_home;

// The notes folder of the tree benchmarks, made once per run.
const fs::path& tree_notes_folder() {
  static const fs::path notes_root = [] {
    const fs::path made = fs::canonical(private_home()) / "tree-vault";
    for (int f = 0; f < kFolders; ++f) {
      const fs::path folder = made / ("folder " + std::to_string(f));
      fs::create_directories(folder);
      for (int n = 0; n < kNotesPerFolder; ++n) std::ofstream(folder / ("Note " + std::to_string(n) + ".md")) << "# note\n";
    }
    return made;
  }();
  return notes_root;
}

void BM_NotesTree(benchmark::State& state) {
  const fs::path& notes_root = tree_notes_folder();
  for (auto _ : state) {
    auto tree = walk_notes_tree(notes_root);
    if (!tree || tree->size() != kFolders) state.SkipWithError("tree walk failed");
    benchmark::DoNotOptimize(tree);
  }
  state.counters["notes"] = kFolders * kNotesPerFolder;
}
BENCHMARK(BM_NotesTree)->Unit(benchmark::kMillisecond);

using tessak::bench::milliseconds_since;

// The command through the dispatcher, from the request to the last byte of its answer, against
// `find` printing the same names and modification times, in paired rounds.
void BM_NotesTreeAgainstFind(benchmark::State& state) {
  constexpr int kRounds = 15;
  const fs::path& notes_root = tree_notes_folder();
  tessak::bench::Backend backend;
  const std::string args = json::to_compact(json::Json{{"root", notes_root.string()}});
  const std::string find = fmt::format("find '{}' -printf '%P %T@\\n' > /dev/null", notes_root.string());
  if (std::system(find.c_str()) != 0) {
    state.SkipWithError("find is not available");
    return;
  }
  for (auto _ : state) {
    tessak::bench::PairedRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
      std::string answer;
      const auto started = std::chrono::steady_clock::now();
      if (!backend.call("notes_tree", args, &answer)) {
        state.SkipWithError("notes_tree failed");
        return;
      }
      const double program = milliseconds_since(started);
      benchmark::DoNotOptimize(answer);

      const auto find_started = std::chrono::steady_clock::now();
      if (std::system(find.c_str()) != 0) {
        state.SkipWithError("find failed");
        return;
      }
      rounds.add(program, milliseconds_since(find_started));
    }
    rounds.report(state, "program_ms", "find_ms");
  }
}
BENCHMARK(BM_NotesTreeAgainstFind)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecordedSaves(benchmark::State& state) {
  const fs::path home = private_home();
  if (!current_workspace(std::nullopt)) {
    state.SkipWithError("no workspace");
    return;
  }
  KeptWorkspace active;
  for (auto _ : state) {
    const fs::path notes_root = fs::canonical(home) / ("save-vault-" + std::to_string(state.iterations()));
    fs::create_directories(notes_root);
    const std::string note = (notes_root / "note.md").string();
    double first_ms = 0;
    double last_ms = 0;
    for (int i = 0; i < kSaves; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (!write_note(active, notes_root, note, "save " + std::to_string(i))) {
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

// The median time of `count` saves of one note, in milliseconds.
std::optional<double> median_save_ms(KeptWorkspace& active, const fs::path& notes_root, const std::string& note,
                                     int count) {
  std::vector<double> took;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!write_note(active, notes_root, note, "save " + std::to_string(i))) return std::nullopt;
    took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return tessak::bench::median(took);
}

// The same saves into a log with no history and into one of 100,000 change files, in paired
// rounds: the two `changes` folders are swapped in by renaming them, and the empty one is
// emptied again before each of its rounds.
void BM_SaveAgainstHistory(benchmark::State& state) {
  constexpr int kHistory = 100'000;
  constexpr int kRounds = 9;
  constexpr int kSavesPerRound = 50;
  const fs::path home = private_home();
  const auto workspace = current_workspace(std::nullopt);
  if (!workspace) {
    state.SkipWithError("no workspace");
    return;
  }
  const fs::path notes_root = fs::canonical(home) / "history-vault";
  fs::create_directories(notes_root);
  const std::string note = (notes_root / "note.md").string();
  KeptWorkspace active;
  if (!write_note(active, notes_root, note, "first")) {
    state.SkipWithError("save failed");
    return;
  }
  const fs::path changes = notebook_changes_dir(workspace->root_path);
  const fs::path empty_log = changes.parent_path() / "changes-empty";
  const fs::path long_log = changes.parent_path() / "changes-long";
  fs::create_directories(long_log);
  for (int i = 0; i < kHistory; ++i) {
    std::ofstream(long_log / fmt::format("chg_2025{:010}000_{:032x}.json", i, i)) << "{}";
  }
  fs::rename(changes, empty_log);

  for (auto _ : state) {
    tessak::bench::PairedRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
      for (const auto& entry : fs::directory_iterator(empty_log)) fs::remove(entry.path());
      fs::rename(empty_log, changes);
      const auto empty = median_save_ms(active, notes_root, note, kSavesPerRound);
      fs::rename(changes, empty_log);
      fs::rename(long_log, changes);
      const auto full = median_save_ms(active, notes_root, note, kSavesPerRound);
      fs::rename(changes, long_log);
      if (!empty || !full) {
        state.SkipWithError("save failed");
        return;
      }
      rounds.add(*full, *empty);
    }
    rounds.report(state, "long_log_ms_per_save", "empty_log_ms_per_save");
  }
}
BENCHMARK(BM_SaveAgainstHistory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
