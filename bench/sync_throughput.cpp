// The notebook sync through the loopback test relay: 1,000 changed notes of 4 KB pushed from one
// device, then pulled into a second one; and a snapshot of a notes folder of 10,000 notes. The
// relay requests are sequential by design, so the figure that matters is the run's time against the
// same requests made bare: what sealing, hashing and writing files add to waiting on the relay,
// beside the files the pull creates, made by themselves. And the sync status and the time a push
// takes to its first request, with 10 changes waiting, against a log of no history and one of
// 100,000 change files, in paired rounds; and the status right after an own save against the
// status of a log unchanged since its last look.

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/unique_fd.hpp"
#include "notebook/change_log.hpp"
#include "notebook/device_head.hpp"
#include "notebook/device_id.hpp"
#include "notebook/log_note.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "notebook/notebook_snapshot.hpp"
#include "notebook/recording.hpp"
#include "paired_rounds.hpp"
#include "support/held_folder.hpp"
#include "support/renames_into.hpp"
#include "support/temp_dir.hpp"
#include "private_home.hpp"
#include "sync/sync_engine.hpp"
#include "sync/sync_state.hpp"
#include "sync/sync_status.hpp"
#include "sync/test_relay.hpp"
#include "workspace/manifest.hpp"

namespace {

using namespace tessak;
namespace fs = std::filesystem;

constexpr std::string_view kWorkspaceId = "ws_00112233445566778899aabbccddeeff";

WorkspaceKey bench_key() {
  std::vector<std::uint8_t> key(32);
  for (std::size_t i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 3);
  return WorkspaceKey::from_bytes(key).value();
}

Ed25519SigningKey bench_signing_key() {
  SecretBytes seed(32);
  for (std::size_t i = 0; i < 32; ++i) seed.data()[i] = static_cast<std::uint8_t>(i + 11);
  return Ed25519SigningKey::from_seed(std::move(seed)).value();
}

std::string note_text(int n) {
  std::string text = "# Note " + std::to_string(n) + "\n";
  while (text.size() < 4096) text += "Restart the service, check the logs, page the on-call. ";
  text.resize(4096);
  return text;
}

struct Device {
  testing::TempDir dir;
  fs::path root = fs::canonical(dir.path());
  fs::path notes = root / "notes";
  NotebookSyncContext context{
      bench_signing_key(), testing::held_folder(root), {}, testing::held_folder(notes), std::string(kWorkspaceId),
      "", "bench", 1};
  Device() { context.notebook_device_id = notebook_device_id(context.workspace_root, {}).value(); }
  // The notebook as a run of this installation sees it: a folder of its own alone.
  NotebookStore store() const { return {context.workspace_root, {}}; }
  Result<NotebookSyncStatus> status() const {
    WorkspaceContext workspace{context.workspace_root, new_manifest("Bench"), {}, {}};
    workspace.manifest.storage.kind = "local_app_data";
    return notebook_sync_status(workspace);
  }
};

// Writes a change file of the log; `hex` names its content, none for a change without.
void log_change(const fs::path& root, const std::string& id, const std::string& device_id, const std::string& path,
                const std::optional<std::string>& hex) {
  NotebookChange change;
  change.format = std::string(kNotebookChangeFormat);
  change.change_id = id;
  change.workspace_id = std::string(kWorkspaceId);
  change.device_id = device_id;
  change.author_member_id = "mem_owner";
  change.kind = hex ? "note.upsert" : "note.delete";
  change.path = path;
  if (hex) {
    change.object_id = "obj_" + *hex;
    change.content_hash = "sha256:" + *hex;
  }
  change.created_at = "2026-01-01T00:00:00+00:00";
  fs::create_directories(notebook_changes_dir(root));
  std::ofstream(notebook_changes_dir(root) / (id + ".json")) << notebook_change_file_text(change);
}

// Puts a note into the notes folder and its change into the log as a recording would, without the
// flush to disk that every recording makes, so that setting up thousands of notes stays quick.
void add_logged_note(Device& device, int n, const std::string& text) {
  const auto relative = "area-" + std::to_string(n % 50) + "/note-" + std::to_string(n) + ".md";
  fs::create_directories((device.notes / relative).parent_path());
  std::ofstream(device.notes / relative, std::ios::binary) << text;
  const auto hex = sha256_hex(text);
  fs::create_directories(notebook_objects_dir(device.root));
  std::ofstream(notebook_objects_dir(device.root) / ("obj_" + hex), std::ios::binary) << text;
  const auto id = fmt::format("chg_20260101000000{:03}_{:032x}", n % 1000, n);
  log_change(device.root, id, device.context.notebook_device_id, relative, hex);
}

NotebookSyncReport sync(Device& device, testing::TestRelay& relay, const WorkspaceKey& key) {
  auto client = RelayClient::create(relay.url(), std::string(kWorkspaceId), SecretText("secret-token")).value();
  const auto held = hold_sync_run(device.store()).value();
  return run_notebook_sync(device.context, key, client, held).value();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The requests a run made, sent again as they were by a bare keep-alive client, with no
// sealing, files or state around them: what waiting on the relay costs by itself.
double replay_seconds(const std::string& url, const std::vector<testing::TestRelay::Request>& requests) {
  httplib::Client client(url);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers headers = {{"Authorization", "Bearer secret-token"}};
  const auto start = std::chrono::steady_clock::now();
  for (const auto& request : requests) {
    const auto answer = request.method == "GET"   ? client.Get(request.path, headers)
                        : request.method == "PUT" ? client.Put(request.path, headers, request.body, request.content_type)
                                                  : client.Post(request.path, headers, request.body, request.content_type);
    if (!answer || answer->status >= 300) return -1;
  }
  return seconds_since(start);
}

// What flushing one batch of 64 pulled notes costs by itself: their objects, notes, change
// files and head written through a batch, then flushed, then the state saved.
double batch_flush_seconds(Device& device, int round) {
  FlushBatch batch;
  for (int n = 0; n < 64; ++n) {
    const auto text = note_text(100000 * (round + 1) + n);
    const auto relative = "flush-" + std::to_string(round) + "/note-" + std::to_string(n) + ".md";
    if (!store_notebook_object(device.context.workspace_root, text, &batch)) return -1;
    if (!write_file_below(device.notes, relative, text, std::nullopt, &batch)) return -1;
    const auto change = notebook_changes_dir(device.root) / fmt::format("chg_20260102000000000_{:032x}.json", round * 64 + n);
    if (!batch.stage(change, std::string(600, 'c'))) return -1;
    if (!write_device_head(device.context.workspace_root, "dev_flush", "chg_" + std::to_string(n), &batch)) return -1;
  }
  const auto start = std::chrono::steady_clock::now();
  if (!batch.flush()) return -1;
  if (!write_file_atomic(device.root / "flush-state.json", std::string(200, 's'))) return -1;
  return seconds_since(start);
}

// The files a pull of 1,000 notes creates, by themselves: for each note its object, the note in
// one of 50 folders and its change record, each through a temporary file and a rename in folders
// opened once per batch of 64 notes, and each batch flushed and followed by a state save, as the
// pull makes them. What the pull's own work on this disk cannot go below.
double pull_files_seconds() {
  Device device;
  std::vector<std::string> texts, objects, changes;
  for (int n = 0; n < 1000; ++n) {
    texts.push_back(note_text(n));
    objects.push_back("obj_" + sha256_hex(texts.back()));
    changes.push_back(fmt::format("chg_20260101000000{:03}_{:032x}.json", n % 1000, n));
  }
  const std::string record(600, 'c');
  const auto notebook = notebook_dir(device.root);
  const auto start = std::chrono::steady_clock::now();
  FlushBatch batch;
  for (int first = 0; first < 1000; first += 64) {
    const auto root = open_root_folder(device.root);
    const auto notes = open_root_folder(device.notes);
    if (!root || !notes) return -1;
    const auto objects_fd = make_folders_in(root->get(), device.root, notebook_relative_dir() / "objects", &batch);
    const auto changes_fd = make_folders_in(root->get(), device.root, notebook_relative_dir() / "changes", &batch);
    if (!objects_fd || !changes_fd) return -1;
    std::map<int, UniqueFd> areas;
    for (int n = first; n < std::min(first + 64, 1000); ++n) {
      auto& area = areas[n % 50];
      if (!area) {
        auto opened = make_folders_in(notes->get(), device.notes, "area-" + std::to_string(n % 50), &batch);
        if (!opened) return -1;
        area = std::move(*opened);
      }
      const auto note = "note-" + std::to_string(n) + ".md";
      const auto shown = device.notes / ("area-" + std::to_string(n % 50)) / note;
      if (!write_file_in(objects_fd->get(), objects[n], texts[n], notebook / "objects" / objects[n], std::nullopt, &batch) ||
          !write_file_in(area.get(), note, texts[n], shown, std::nullopt, &batch) ||
          !batch.stage_in(changes_fd->get(), changes[n], record, notebook / "changes" / changes[n])) {
        return -1;
      }
    }
    if (!batch.flush() || !write_file_atomic(notebook / "sync" / "state.json", std::string(200, 's'))) return -1;
  }
  return seconds_since(start);
}

// 1,000 notes pushed from one device and pulled into a second, each run against the same
// requests replayed bare, in paired rounds. The goal is a run within twice its replay plus
// one flush per batch that the run saved: `push_budget` and `pull_budget` are the run's time
// over that sum (1 or less meets it). `pull_files_s` is the floor of the files the pull creates
// (pull_files_seconds), measured in the same rounds.
void BM_SyncThousandNotes(benchmark::State& state) {
  constexpr int kRounds = 7;
  // The installation's notes about the log go to a data folder of the run, not the user's.
  tessak::bench::private_home();
  const auto key = bench_key();
  for (auto _ : state) {
    tessak::bench::PairedRounds push_rounds;
    tessak::bench::PairedRounds pull_rounds;
    std::vector<double> flushes, push_budgets, pull_budgets, push_saves, pull_saves, pull_files;
    for (int round = 0; round < kRounds; ++round) {
      testing::TestRelay relay;
      Device a;
      Device b;
      for (int n = 0; n < 1000; ++n) add_logged_note(a, n, note_text(n));
      testing::RenamesInto a_saves(notebook_dir(a.root) / "sync", "state.json");
      testing::RenamesInto b_saves(notebook_dir(b.root) / "sync", "state.json");

      auto start = std::chrono::steady_clock::now();
      const auto pushed = sync(a, relay, key);
      const double push = seconds_since(start);
      const auto push_requests = relay.requests();
      relay.clear_requests();
      const double push_bare = replay_seconds(relay.url(), push_requests);
      relay.clear_requests();

      start = std::chrono::steady_clock::now();
      const auto pulled = sync(b, relay, key);
      const double pull = seconds_since(start);
      const auto pull_requests = relay.requests();
      const double pull_bare = replay_seconds(relay.url(), pull_requests);

      const double flush = batch_flush_seconds(a, round);
      const double files = pull_files_seconds();
      if (pushed.pushed_changes != 1000 || pulled.applied_notes != 1000 || push_bare < 0 || pull_bare < 0 ||
          flush < 0 || files < 0) {
        state.SkipWithError("sync incomplete");
        return;
      }
      push_rounds.add(push, push_bare);
      pull_rounds.add(pull, pull_bare);
      flushes.push_back(flush);
      pull_files.push_back(files);
      push_saves.push_back(a_saves.take());
      pull_saves.push_back(b_saves.take());
      push_budgets.push_back(push / (2 * push_bare + push_saves.back() * flush));
      pull_budgets.push_back(pull / (2 * pull_bare + pull_saves.back() * flush));
      state.counters["push_requests"] = static_cast<double>(push_requests.size());
      state.counters["pull_requests"] = static_cast<double>(pull_requests.size());
    }
    push_rounds.report(state, "push_s", "push_bare_s");
    state.counters["push_ratio"] = state.counters["ratio"];
    pull_rounds.report(state, "pull_s", "pull_bare_s");
    state.counters["pull_ratio"] = state.counters["ratio"];
    state.counters.erase("ratio");
    state.counters.erase("ratio_min");
    state.counters.erase("ratio_max");
    state.counters["batch_flush_s"] = tessak::bench::median(flushes);
    state.counters["pull_files_s"] = tessak::bench::median(pull_files);
    state.counters["push_saves"] = tessak::bench::median(push_saves);
    state.counters["pull_saves"] = tessak::bench::median(pull_saves);
    state.counters["push_budget"] = tessak::bench::median(push_budgets);
    state.counters["push_budget_max"] = *std::max_element(push_budgets.begin(), push_budgets.end());
    state.counters["pull_budget"] = tessak::bench::median(pull_budgets);
    state.counters["pull_budget_max"] = *std::max_element(pull_budgets.begin(), pull_budgets.end());
  }
}
BENCHMARK(BM_SyncThousandNotes)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_SnapshotTenThousandNotesWarm(benchmark::State& state) {
  Device device;
  const NotebookContext context{device.context.workspace_root, std::string(kWorkspaceId), "mem_owner"};
  for (int n = 0; n < 10000; ++n) add_logged_note(device, n, note_text(n).substr(0, 512));
  for (auto _ : state) {
    const auto again = take_notebook_snapshot(context, device.context.notes).value();
    if (again.unchanged != 10000) state.SkipWithError("snapshot counted wrong");
  }
}
BENCHMARK(BM_SnapshotTenThousandNotesWarm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr int kWaiting = 10;

// A device with `history` change files already synchronised (every other one its own, pushed;
// the rest pulled from another device), its push marker at the last of its own, and 10 changes
// recorded since that wait to be pushed.
struct WaitingLog {
  Device device;
  int saved = 0;  // changes recorded since, waiting as well
  explicit WaitingLog(int history) {
    std::optional<std::string> pushed;
    for (int n = 0; n < history; ++n) {
      const auto id = fmt::format("chg_2025{:013}_{:032x}", n, n);
      const bool own = n % 2 == 0;
      log_change(device.root, id, own ? device.context.notebook_device_id : "dev_" + std::string(32, 'e'),
                 "old/note-" + std::to_string(n) + ".md", std::nullopt);
      if (own) pushed = id;
    }
    for (int n = 0; n < kWaiting; ++n) add_logged_note(device, n, note_text(n));
    SyncStateFile state;
    state.push_marker = pushed;
    if (!save_sync_state(device.store(), state)) std::abort();
  }
  // What a status or push finds without a note of an earlier look: the folder is listed.
  void forget_earlier_looks() const {
    std::error_code ignored;
    if (const auto note = log_note_path(device.root, "own-changes")) fs::remove(*note, ignored);
  }
};

double ms_between(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// The two logs, made once for the benchmarks below; the folders are left to settle (their times
// older than the first look by the margin a look asks for), as a log between two saves is.
struct AgainstHistory {
  WaitingLog empty{0};
  WaitingLog full{100'000};
  double whole_log_read_ms = 0;  // what a status or push read before its first answer or request
  AgainstHistory() {
    std::vector<double> reads;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (list_local_changes(full.device.context.workspace_root)->size() != 100'000 + kWaiting) std::abort();
      reads.push_back(ms_between(start, std::chrono::steady_clock::now()));
    }
    whole_log_read_ms = tessak::bench::median(reads);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }
};

AgainstHistory& against_history() {
  tessak::bench::private_home();
  static AgainstHistory logs;
  return logs;
}

constexpr int kRounds = 15;
constexpr int kCallsPerRound = 5;

// The median of a few calls, in milliseconds; none when one of them answers wrong.
template <typename Call>
std::optional<double> median_ms(Call call) {
  std::vector<double> took;
  for (int i = 0; i < kCallsPerRound; ++i) {
    const auto ms = call();
    if (!ms) return std::nullopt;
    took.push_back(*ms);
  }
  return tessak::bench::median(took);
}

// Counting the names of the long log's folder with nothing but readdir: the floor of any look
// that lists the folder.
std::optional<double> bare_readdir_ms(const fs::path& folder) {
  return median_ms([&]() -> std::optional<double> {
    const auto start = std::chrono::steady_clock::now();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::size_t names = 0;
    while (::readdir(dir)) ++names;
    ::closedir(dir);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(names);
    return ms_between(start, end);
  });
}

// Paired rounds of `measure` (a log → milliseconds, none when it went wrong) on the log without
// history and the long one; beside them, a bare listing of the long log's folder.
template <typename Measure>
void against_history_rounds(benchmark::State& state, AgainstHistory& logs, Measure measure) {
  std::vector<double> bare_listings;
  for (auto _ : state) {
    tessak::bench::PairedRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
      const auto bare = bare_readdir_ms(notebook_changes_dir(logs.full.device.root));
      if (bare) bare_listings.push_back(*bare);
      const auto empty = measure(logs.empty);
      const auto full = measure(logs.full);
      if (!empty || !full) {
        state.SkipWithError("the sync did not answer as it should");
        return;
      }
      rounds.add(*full, *empty);
    }
    rounds.report(state, "long_log_ms", "empty_log_ms");
  }
  state.counters["whole_log_read_ms"] = logs.whole_log_read_ms;
  state.counters["bare_readdir_ms"] = tessak::bench::median(bare_listings);
}

// The milliseconds of one `notebook_sync_status` of the log; none when it does not count the
// changes that wait there.
std::optional<double> timed_status_ms(const WaitingLog& log) {
  const auto start = std::chrono::steady_clock::now();
  const auto status = log.device.status();
  const auto end = std::chrono::steady_clock::now();
  if (!status || status->pending_local_changes != static_cast<std::uint64_t>(kWaiting + log.saved)) return std::nullopt;
  return ms_between(start, end);
}

// `notebook_sync_status` with 10 changes waiting; with the argument 1, every call finds no note
// of an earlier look and lists the folder.
void BM_SyncStatusAgainstHistory(benchmark::State& state) {
  auto& logs = against_history();
  const bool listing = state.range(0) == 1;
  const auto status_ms = [&](const WaitingLog& log) {
    return median_ms([&]() -> std::optional<double> {
      if (listing) log.forget_earlier_looks();
      return timed_status_ms(log);
    });
  };
  against_history_rounds(state, logs, status_ms);
}
BENCHMARK(BM_SyncStatusAgainstHistory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// One save of a note of the log's notes folder, recorded as the notes commands record it.
bool save_note(WaitingLog& log) {
  const NotebookContext context{log.device.context.workspace_root, std::string(kWorkspaceId), "mem_owner"};
  const auto notes = log.device.notes;
  const auto text = "save " + std::to_string(++log.saved);
  return record_notebook_change(context, notes, notes / "saved.md", NotebookChangeKind::NoteUpsert, text).has_value();
}

// `notebook_sync_status` right after a save of this installation, against the same status with
// nothing changed since the last look, both on the log of 100,000 change files; beside them the
// status right after a save into the log with no history. Each save adds a change that waits.
void BM_SyncStatusAfterOwnSave(benchmark::State& state) {
  auto& logs = against_history();
  const auto status_ms = [](WaitingLog& log, bool after_save) {
    return median_ms([&]() -> std::optional<double> {
      if (after_save && !save_note(log)) return std::nullopt;
      return timed_status_ms(log);
    });
  };
  for (auto _ : state) {
    tessak::bench::PairedRounds against_settled;
    tessak::bench::PairedRounds against_no_history;
    for (int round = 0; round < kRounds; ++round) {
      std::optional<double> settled;
      std::optional<double> after_save;
      if (round % 2 == 0) {
        settled = status_ms(logs.full, false);
        after_save = status_ms(logs.full, true);
      } else {
        after_save = status_ms(logs.full, true);
        settled = status_ms(logs.full, false);
      }
      const auto after_save_no_history = status_ms(logs.empty, true);
      if (!settled || !after_save || !after_save_no_history) {
        state.SkipWithError("the status did not answer as it should");
        return;
      }
      against_settled.add(*after_save, *settled);
      against_no_history.add(*after_save, *after_save_no_history);
    }
    against_no_history.report(state, "after_save_ms", "after_save_no_history_ms");
    state.counters["ratio_to_no_history"] = state.counters["ratio"];
    against_settled.report(state, "after_save_ms", "settled_ms");
  }
}
BENCHMARK(BM_SyncStatusAfterOwnSave)->Iterations(1)->Unit(benchmark::kSecond);

// A push from its start to its first request (the first waiting change's object), which the
// relay refuses as unavailable, so that the run ends there and leaves the markers for the next.
void BM_PushFirstRequestAgainstHistory(benchmark::State& state) {
  auto& logs = against_history();
  const bool listing = state.range(0) == 1;
  const auto key = bench_key();
  testing::TestRelay relay;
  std::atomic<std::chrono::steady_clock::rep> first_request{0};
  relay.set_hook([&](const std::string&, const testing::TestRelay::Request&) {
    std::chrono::steady_clock::rep none = 0;
    first_request.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
    return std::optional<testing::TestRelay::Reply>(testing::TestRelay::Reply{503, ""});
  });
  const auto push_ms = [&](WaitingLog& log) {
    return median_ms([&]() -> std::optional<double> {
      if (listing) log.forget_earlier_looks();
      auto client = RelayClient::create(relay.url(), std::string(kWorkspaceId), SecretText("secret-token")).value();
      const auto held = hold_sync_run(log.device.store()).value();
      first_request = 0;
      const auto start = std::chrono::steady_clock::now();
      const auto report = run_notebook_sync(log.device.context, key, client, held);
      if (!report || report->state != "offline" || first_request == 0) return std::nullopt;
      const std::chrono::steady_clock::time_point first{std::chrono::steady_clock::duration(first_request.load())};
      return ms_between(start, first);
    });
  };
  against_history_rounds(state, logs, push_ms);
}
BENCHMARK(BM_PushFirstRequestAgainstHistory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
