// The notebook sync through the loopback test relay: 1,000 changed notes of 4 KB pushed from
// one device, then pulled into a second one; and a snapshot of a 10,000-note vault. The relay
// requests are sequential by design, so the figure that matters besides the time is how much
// of it is spent waiting on the relay rather than sealing, hashing and writing files.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include "notebook/device_id.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "notebook/notebook_snapshot.hpp"
#include "notebook/recording.hpp"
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

void BM_SyncThousandNotes(benchmark::State& state) {
  const auto key = bench_key();
  for (auto _ : state) {
    state.PauseTiming();
    testing::TestRelay relay;
    Device a;
    Device b;
    for (int n = 0; n < 1000; ++n) add_logged_note(a, n, note_text(n));
    state.ResumeTiming();

    const auto push_start = std::chrono::steady_clock::now();
    const auto pushed = sync(a, relay, key);
    const auto push_time = std::chrono::steady_clock::now() - push_start;
    const auto push_requests = relay.requests().size();
    relay.clear_requests();
    const auto pull_start = std::chrono::steady_clock::now();
    const auto pulled = sync(b, relay, key);
    const auto pull_time = std::chrono::steady_clock::now() - pull_start;
    const auto pull_requests = relay.requests().size();

    state.PauseTiming();
    // The same requests replayed bare, with no sealing, files or state saves around them:
    // what waiting on the relay costs by itself.
    auto bare = RelayClient::create(relay.url(), std::string(kWorkspaceId), SecretText("secret-token")).value();
    const auto store = relay.store(std::string(kWorkspaceId));
    const auto bare_start = std::chrono::steady_clock::now();
    for (const auto& [id, envelope] : store.changes) (void)bare.get_change(id);
    for (const auto& [id, blob] : store.objects) (void)bare.get_object(id);
    for (const auto& [id, blob] : store.objects) (void)bare.put_object(id, blob);
    for (const auto& [id, envelope] : store.changes) (void)bare.post_change(envelope);
    (void)bare.list_changes(std::nullopt);
    const auto bare_time = std::chrono::steady_clock::now() - bare_start;
    const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
    state.counters["push_s"] = seconds(push_time);
    state.counters["push_requests"] = static_cast<double>(push_requests);
    state.counters["pull_s"] = seconds(pull_time);
    state.counters["pull_requests"] = static_cast<double>(pull_requests);
    state.counters["relay_share"] = seconds(bare_time) / seconds(push_time + pull_time);
    if (pushed.pushed_changes != 1000 || pulled.applied_notes != 1000) state.SkipWithError("sync incomplete");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncThousandNotes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
