// The notes folder at scale: listing a notes folder of 10,000 notes in 500 folders as the tree
// (alone, and as the `notes_tree` command against `find -printf` of the same names and times in
// paired rounds), 2,000 consecutive note saves each recorded in the change log (the mean of the
// first 100 saves against the last 100), a save with no history against the same save with
// 100,000 change files in the log (saves in a row, and the first save after a pause), and saves
// through the dispatcher against the same three atomic, flushed file writes made from Python,
// each in paired rounds; and the notes folder's own resolution at depth.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include "common/json/write.hpp"
#include "notes/note_files.hpp"
#include "notes/notes_tree.hpp"
#include "notebook/log_note.hpp"
#include "notebook/notebook.hpp"
#include "notebook/notebook_paths.hpp"
#include "workspace/active_workspace.hpp"
#include "workspace/notes_root.hpp"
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
    auto tree = walk_notes_tree(open_root_as_given(notes_root).value());
    if (!tree || tree->size() != kFolders) state.SkipWithError("tree walk failed");
    benchmark::DoNotOptimize(tree);
  }
  state.counters["notes"] = kFolders * kNotesPerFolder;
}
BENCHMARK(BM_NotesTree)->Unit(benchmark::kMillisecond);

using tessak::bench::milliseconds_since;

// One save as a call makes it: the kept workspace looked at once, as the role gate does, then
// the note written and recorded in that workspace's log.
Status save_note(KeptWorkspace& active, const fs::path& notes_root, const std::string& note, const std::string& text) {
  const auto workspace = TRY(active.current());
  return write_note(notebook_context_of(workspace->context), TRY(open_root_as_given(notes_root)), note, text);
}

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
      if (!save_note(active, notes_root, note, "save " + std::to_string(i))) {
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
    if (!save_note(active, notes_root, note, "save " + std::to_string(i))) return std::nullopt;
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
  if (!save_note(active, notes_root, note, "first")) {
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

// One of two logs that take turns in the workspace: its notebook folder and this installation's
// notes about it, put aside (renamed, the `changes` folder itself untouched) while the other is
// in place, so that each is found as its own last save left it, however long ago that was.
class LogInTurn {
 public:
  LogInTurn(const fs::path& workspace_root, const std::string& name)
      : in_place_(notebook_dir(workspace_root)), aside_(in_place_.string() + "-" + name) {
    for (const auto kind : {"", "own-changes"}) {
      const auto note = log_note_path(workspace_root, kind).value();
      notes_.emplace_back(note, note.string() + "." + name);
    }
  }
  const fs::path& aside() const { return aside_; }
  void put_in_place() const { swap(true); }
  void put_aside() const { swap(false); }
  // As if no note were kept: the save lists the folder.
  void forget_notes() const {
    for (const auto& note : notes_) fs::remove(note.first);
  }

 private:
  void swap(bool in) const {
    fs::rename(in ? aside_ : in_place_, in ? in_place_ : aside_);
    for (const auto& [note, kept] : notes_) {
      std::error_code missing;
      fs::rename(in ? kept : note, in ? note : kept, missing);
    }
  }
  fs::path in_place_;
  fs::path aside_;
  std::vector<std::pair<fs::path, fs::path>> notes_;
};

// A save after a pause, as a user who saves now and then meets it: the first save into a log
// with no history and into one of 100,000 change files, each after a pause of the argument's
// milliseconds since that log's last save, in paired rounds (order flipped every round); beside
// them, the same save into the long log without the notes, which lists the folder (as every
// save after 30 s did while the notes expired).
void BM_SaveAfterPauseAgainstHistory(benchmark::State& state) {
  constexpr int kHistory = 100'000;
  const auto pause = std::chrono::milliseconds(state.range(0));
  const int rounds_count = pause > std::chrono::seconds(10) ? 3 : 9;
  const fs::path home = private_home();
  const auto workspace = current_workspace(std::nullopt);
  if (!workspace) {
    state.SkipWithError("no workspace");
    return;
  }
  const fs::path notes_root = fs::canonical(home) / "pause-vault";
  fs::create_directories(notes_root);
  const std::string note = (notes_root / "note.md").string();
  KeptWorkspace active;
  int saves = 0;
  const auto save = [&] { return save_note(active, notes_root, note, "save " + std::to_string(++saves)); };
  if (!save()) {
    state.SkipWithError("save failed");
    return;
  }
  const LogInTurn empty(workspace->root_path, "empty");
  const LogInTurn full(workspace->root_path, "full");
  empty.put_aside();
  fs::create_directories(full.aside() / "changes");
  for (int i = 0; i < kHistory; ++i) {
    std::ofstream(full.aside() / "changes" / fmt::format("chg_2025{:010}000_{:032x}.json", i, i)) << "{}";
  }
  // Each log's notes as its saves leave them: the first save lists the freshly written long log.
  for (const auto* log : {&empty, &full}) {
    log->put_in_place();
    if (!save() || !save()) {
      state.SkipWithError("save failed");
      return;
    }
    log->put_aside();
  }

  const auto save_after_pause = [&](const LogInTurn& log, bool listing = false) -> std::optional<double> {
    log.put_in_place();
    std::this_thread::sleep_for(pause);
    if (listing) log.forget_notes();
    const auto start = std::chrono::steady_clock::now();
    const bool saved = save().has_value();
    const double took = tessak::bench::milliseconds_since(start);
    log.put_aside();
    if (!saved) return std::nullopt;
    return took;
  };
  for (auto _ : state) {
    tessak::bench::PairedRounds rounds;
    tessak::bench::PairedRounds listing_rounds;
    for (int round = 0; round < rounds_count; ++round) {
      std::optional<double> empty_ms;
      std::optional<double> full_ms;
      if (round % 2 == 0) {
        empty_ms = save_after_pause(empty);
        full_ms = save_after_pause(full);
      } else {
        full_ms = save_after_pause(full);
        empty_ms = save_after_pause(empty);
      }
      // What the save cost where the pause made it list the folder.
      const auto listing_ms = save_after_pause(full, true);
      if (!empty_ms || !full_ms || !listing_ms) {
        state.SkipWithError("save failed");
        return;
      }
      rounds.add(*full_ms, *empty_ms);
      listing_rounds.add(*listing_ms, *empty_ms);
    }
    listing_rounds.report(state, "listing_long_log_ms", "empty_log_ms");
    state.counters["listing_ratio"] = state.counters["ratio"];
    rounds.report(state, "long_log_ms", "empty_log_ms");
  }
  empty.put_in_place();
}
BENCHMARK(BM_SaveAfterPauseAgainstHistory)->Arg(2500)->Arg(31000)->Iterations(1)->Unit(benchmark::kSecond);

// What a save writes, done plainly from Python: the note, its object and its change record,
// each written to a temporary file, flushed and renamed over its name, `count` times in one
// process; with a head size, the device's head file as well, the fourth file a save flushes.
// Prints the milliseconds the writes took, without the interpreter's start.
constexpr std::string_view kPythonSaves = R"(import os, sys, time
folder, count = sys.argv[1], int(sys.argv[2])
note_size, object_size, change_size = (int(a) for a in sys.argv[3:6])
head_size = int(sys.argv[6]) if len(sys.argv) > 6 else 0
objects, changes = os.path.join(folder, "objects"), os.path.join(folder, "changes")
os.makedirs(objects, exist_ok=True)
os.makedirs(changes, exist_ok=True)

def write_atomic(path, data):
    temp = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".tmp")
    with open(temp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.rename(temp, path)

def sized(i, size):
    return (b"save %06d\n" % i + b"x" * size)[:size]

start = time.perf_counter()
for i in range(count):
    write_atomic(os.path.join(folder, "note.md"), sized(i, note_size))
    write_atomic(os.path.join(objects, "obj_%064x" % i), sized(i, object_size))
    write_atomic(os.path.join(changes, "chg_%032d.json" % i), sized(i, change_size))
    if head_size:
        write_atomic(os.path.join(folder, "head.json"), sized(i, head_size))
print((time.perf_counter() - start) * 1000)
)";

// A note of a constant size whose text differs with `i`, so each save stores a new object.
std::string note_text(int i, std::size_t size) {
  std::string text = fmt::format("save {:06}\n", i);
  text.resize(size, 'x');
  return text;
}

void empty_folder(const fs::path& folder) {
  if (!fs::exists(folder)) return;
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

// What the command prints; none when it could not be started.
std::optional<std::string> command_output(const std::string& command) {
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[256];
  while (const auto read = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, read);
  return output;
}

// The milliseconds one run of the Python saves reports; none when it failed.
std::optional<double> run_python_saves(const std::string& command) {
  const auto output = command_output(command);
  if (!output) return std::nullopt;
  char* end = nullptr;
  const double milliseconds = std::strtod(output->c_str(), &end);
  if (end == output->c_str()) return std::nullopt;
  return milliseconds;
}

// A user's first saves: N saves of one note through the dispatcher into a workspace whose log
// is emptied before each round, against one Python process per round making the same N saves
// as three atomic, flushed writes of the same sizes into a folder on the same file system, and
// (`ratio_to_four`) as the same four writes a save flushes, the device's head included; the
// counters are per-save times.
void BM_SaveAgainstPython(benchmark::State& state) {
  constexpr int kRounds = 9;
  constexpr int kSavesPerRound = 50;
  constexpr std::size_t kNoteBytes = 2048;
  const fs::path home = fs::canonical(private_home());
  tessak::bench::Backend backend;
  const auto workspace = current_workspace(std::nullopt);
  if (!workspace) {
    state.SkipWithError("no workspace");
    return;
  }
  const fs::path notes_folder = home / "python-notes";
  const fs::path python_folder = home / "python-saves";
  fs::create_directories(notes_folder);
  fs::create_directories(python_folder);
  const std::string note = (notes_folder / "note.md").string();
  const auto save = [&](int i) {
    const json::Json args{{"root", notes_folder.string()}, {"path", note}, {"content", note_text(i, kNoteBytes)}};
    return backend.call("notes_write", json::to_compact(args));
  };
  const fs::path changes = notebook_changes_dir(workspace->root_path);
  const fs::path objects = notebook_objects_dir(workspace->root_path);
  // The change record's size, from a first save: the records of this note differ by a few
  // bytes at most (the ids are of a fixed length, the times nearly).
  empty_folder(changes);
  if (!save(0)) {
    state.SkipWithError("save failed");
    return;
  }
  std::uintmax_t change_bytes = 0;
  for (const auto& entry : fs::directory_iterator(changes)) change_bytes = entry.file_size();
  const fs::path script = home / "saves.py";
  std::ofstream(script) << kPythonSaves;
  // The interpreter itself, not a wrapper script that finds it on every start.
  auto interpreter = command_output("python3 -c 'import sys; print(sys.executable)'").value_or("python3");
  while (!interpreter.empty() && interpreter.back() == '\n') interpreter.pop_back();
  const std::string python = fmt::format("'{}' '{}' '{}' {} {} {} {}", interpreter, script.string(),
                                         python_folder.string(), kSavesPerRound, kNoteBytes, kNoteBytes, change_bytes);
  if (!run_python_saves(python)) {
    state.SkipWithError("python3 is not available");
    return;
  }
  // A head file's size: the ids and the time are of a fixed length.
  constexpr std::size_t kHeadBytes = 204;
  const std::string python_four = fmt::format("{} {}", python, kHeadBytes);
  std::vector<double> four_ms;
  std::vector<double> four_ratios;

  for (auto _ : state) {
    tessak::bench::PairedRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
      empty_folder(changes);
      empty_folder(objects);
      const auto started = std::chrono::steady_clock::now();
      for (int i = 0; i < kSavesPerRound; ++i) {
        if (!save(round * kSavesPerRound + i + 1)) {
          state.SkipWithError("save failed");
          return;
        }
      }
      const double program = milliseconds_since(started) / kSavesPerRound;

      empty_folder(python_folder);
      const auto baseline = run_python_saves(python);
      if (!baseline) {
        state.SkipWithError("the Python saves failed");
        return;
      }
      rounds.add(program, *baseline / kSavesPerRound);

      empty_folder(python_folder);
      const auto four = run_python_saves(python_four);
      if (!four) {
        state.SkipWithError("the Python saves failed");
        return;
      }
      four_ms.push_back(*four / kSavesPerRound);
      four_ratios.push_back(program / four_ms.back());
    }
    rounds.report(state, "program_ms_per_save", "python_ms_per_save");
    state.counters["python_four_ms_per_save"] = tessak::bench::median(four_ms);
    state.counters["ratio_to_four"] = tessak::bench::median(four_ratios);
  }
  state.counters["note_bytes"] = kNoteBytes;
  state.counters["change_bytes"] = static_cast<double>(change_bytes);
}
BENCHMARK(BM_SaveAgainstPython)->Iterations(1)->Unit(benchmark::kSecond);

// The notes folder that every notes command resolves first, 2,000 folders deep: each folder of
// the path looked at once, so the cost grows with the depth and no faster.
void BM_NotesRootWalk(benchmark::State& state) {
  const auto depth = static_cast<int>(state.range(0));
  // Made a level at a time: the whole path is close to the longest one the kernel takes.
  fs::path deep = fs::canonical(private_home()) / fmt::format("w{}", depth);
  fs::create_directory(deep);
  for (int level = 0; level < depth; ++level) {
    deep /= "d";
    fs::create_directory(deep);
  }
  for (auto _ : state) {
    auto folder = resolve_notes_root(deep.string());
    if (!folder) state.SkipWithError("the walk failed");
    benchmark::DoNotOptimize(folder);
  }
  state.counters["depth"] = depth;
}
BENCHMARK(BM_NotesRootWalk)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
