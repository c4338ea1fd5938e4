// The notebook sync through the loopback test relay: 1,000 changed notes of 4 KB pushed from
// one device, then pulled into a second one; and a snapshot of a 10,000-note vault. The relay
// requests are sequential by design, so the figure that matters is the run's time against the
// same requests made bare: what sealing, hashing and writing files add to waiting on the relay.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "notebook/device_head.hpp"
#include "notebook/device_id.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "notebook/notebook_snapshot.hpp"
#include "notebook/recording.hpp"
#include "paired_rounds.hpp"
#include "support/renames_into.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_engine.hpp"
#include "sync/test_relay.hpp"

namespace {

using namespace tessak;
namespace fs = std::filesystem;

constexpr std::string_view kWorkspaceId = "ws_00112233445566778899aabbccddeeff";

SecretBytes bench_key() {
  SecretBytes key(32);
  for (std::size_t i = 0; i < 32; ++i) key.data()[i] = static_cast<std::uint8_t>(i * 3);
  return key;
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
  NotebookSyncContext context{bench_signing_key(), root, root / "notes", std::string(kWorkspaceId), "", "bench", 1};
  Device() {
    fs::create_directories(context.notes_dir);
    context.notebook_device_id = notebook_device_id(root).value();
  }
};

// Puts a note into the vault and its change into the log as a recording would, without the
// flush to disk that every recording makes, so that setting up thousands of notes stays quick.
void add_logged_note(Device& device, int n, const std::string& text) {
  const auto relative = "area-" + std::to_string(n % 50) + "/note-" + std::to_string(n) + ".md";
  fs::create_directories((device.context.notes_dir / relative).parent_path());
  std::ofstream(device.context.notes_dir / relative, std::ios::binary) << text;
  const auto hex = sha256_hex(text);
  fs::create_directories(notebook_objects_dir(device.root));
  std::ofstream(notebook_objects_dir(device.root) / ("obj_" + hex), std::ios::binary) << text;
  NotebookChange change;
  change.format = std::string(kNotebookChangeFormat);
  change.change_id = fmt::format("chg_20260101000000{:03}_{:032x}", n % 1000, n);
  change.workspace_id = std::string(kWorkspaceId);
  change.device_id = device.context.notebook_device_id;
  change.author_member_id = "mem_owner";
  change.kind = "note.upsert";
  change.path = relative;
  change.object_id = "obj_" + hex;
  change.content_hash = "sha256:" + hex;
  change.created_at = "2026-01-01T00:00:00+00:00";
  fs::create_directories(notebook_changes_dir(device.root));
  std::ofstream(notebook_changes_dir(device.root) / (change.change_id + ".json")) << notebook_change_file_text(change);
}

NotebookSyncReport sync(Device& device, testing::TestRelay& relay, const SecretBytes& key) {
  auto client = RelayClient::create(relay.url(), std::string(kWorkspaceId), SecretText("secret-token")).value();
  return run_notebook_sync(device.context, key.view(), client).value();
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
    if (!store_notebook_object(device.root, text, &batch)) return -1;
    if (!write_file_below(device.context.notes_dir, relative, text, std::nullopt, &batch)) return -1;
    const auto change = notebook_changes_dir(device.root) / fmt::format("chg_20260102000000000_{:032x}.json", round * 64 + n);
    if (!batch.stage(change, std::string(600, 'c'))) return -1;
    if (!write_device_head(device.root, "dev_flush", "chg_" + std::to_string(n), &batch)) return -1;
  }
  const auto start = std::chrono::steady_clock::now();
  if (!batch.flush()) return -1;
  if (!write_file_atomic(device.root / "flush-state.json", std::string(200, 's'))) return -1;
  return seconds_since(start);
}

// 1,000 notes pushed from one device and pulled into a second, each run against the same
// requests replayed bare, in paired rounds. The goal is a run within twice its replay plus
// one flush per batch that the run saved: `push_budget` and `pull_budget` are the run's time
// over that sum (1 or less meets it).
void BM_SyncThousandNotes(benchmark::State& state) {
  constexpr int kRounds = 7;
  const auto key = bench_key();
  for (auto _ : state) {
    tessak::bench::PairedRounds push_rounds;
    tessak::bench::PairedRounds pull_rounds;
    std::vector<double> flushes, push_budgets, pull_budgets, push_saves, pull_saves;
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
      if (pushed.pushed_changes != 1000 || pulled.applied_notes != 1000 || push_bare < 0 || pull_bare < 0 ||
          flush < 0) {
        state.SkipWithError("sync incomplete");
        return;
      }
      push_rounds.add(push, push_bare);
      pull_rounds.add(pull, pull_bare);
      flushes.push_back(flush);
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
  const NotebookContext context{device.root, std::string(kWorkspaceId), "mem_owner"};
  for (int n = 0; n < 10000; ++n) add_logged_note(device, n, note_text(n).substr(0, 512));
  for (auto _ : state) {
    const auto again = take_notebook_snapshot(context, device.context.notes_dir).value();
    if (again.unchanged != 10000) state.SkipWithError("snapshot counted wrong");
  }
}
BENCHMARK(BM_SnapshotTenThousandNotesWarm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
