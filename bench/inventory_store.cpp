// The core's own speed on the inventory, against the sqlite3 shell doing the same SQL:
// 10,000 `save_server` commands through the dispatcher (arguments read, role gate, upsert,
// answer) against the same 10,000 upserts in one run of the shell, and `list_servers` of the
// 10,000 rows (query, records, JSON answer) against `sqlite3 -json` of the same SELECT. Both
// sides use the same database settings (write-ahead log, synchronous FULL, foreign keys) and
// give each upsert its own transaction. The counters hold the times and their ratios; the
// save benchmark also times the same inserts straight into the store (store_s), to tell the
// database layer's own cost from the command path's.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "common/json/read.hpp"
#include "infrastructure/inventory/inventory.hpp"
#include "infrastructure/inventory/server.hpp"
#include "workspace/database.hpp"
#include "backend.hpp"
#include "paired_rounds.hpp"
#include "private_home.hpp"

namespace {

using namespace tessak;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kServers = 10'000;

constexpr std::string_view kListSelect =
    "SELECT id, name, environment, host, port, username, auth_type, key_path, credential_sid, description, notes, "
    "tags, links, linked_sids, group_id, last_used_at, created_at FROM servers ORDER BY name";

using tessak::bench::private_home;

using tessak::bench::Backend;

std::string server_id(int i) { return fmt::format("srv-{:05}", i); }

std::string server_json(int i) {
  return fmt::format(
      R"({{"id":"{}","name":"server {:05}","environment":"production","host":"10.0.{}.{}","port":22,)"
      R"("username":"root","authType":"ssh_key","keyPath":"~/.ssh/id_ed25519","description":"bench",)"
      R"("tags":["web","eu"],"links":[],"linkedSecretIds":[],"createdAt":"2026-12-14T00:00:00+00:00"}})",
      server_id(i), i, i / 256, i % 256);
}

// The upsert that save_server runs, with the values written in.
std::string server_upsert_sql(int i) {
  return fmt::format(
      "INSERT INTO servers (id, name, environment, host, port, username, auth_type, key_path, credential_sid, "
      "description, notes, tags, links, linked_sids, group_id, last_used_at, created_at) VALUES ('{}', "
      "'server {:05}', 'production', '10.0.{}.{}', 22, 'root', 'ssh_key', '~/.ssh/id_ed25519', NULL, 'bench', NULL, "
      "'[\"web\",\"eu\"]', '[]', '[]', NULL, NULL, '2026-12-14T00:00:00+00:00') ON CONFLICT(id) DO UPDATE SET "
      "name=excluded.name, environment=excluded.environment, host=excluded.host, port=excluded.port, "
      "username=excluded.username, auth_type=excluded.auth_type, key_path=excluded.key_path, "
      "credential_sid=excluded.credential_sid, description=excluded.description, notes=excluded.notes, "
      "tags=excluded.tags, links=excluded.links, linked_sids=excluded.linked_sids, group_id=excluded.group_id;\n",
      server_id(i), i, i / 256, i % 256);
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A database with the program's schema and settings, for the shell to work on.
fs::path shell_database(const std::string& name) {
  const fs::path path = private_home() / name;
  if (!open_database(path)) return {};
  return path;
}

bool run_shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void BM_SaveServerAgainstShell(benchmark::State& state) {
  private_home();
  Backend backend;
  const fs::path database = shell_database("shell-save.sqlite");
  const fs::path script = private_home() / "upserts.sql";
  {
    std::ofstream out(script);
    out << "PRAGMA foreign_keys = ON;\nPRAGMA busy_timeout = 5000;\n";
    for (int i = 0; i < kServers; ++i) out << server_upsert_sql(i);
  }
  for (auto _ : state) {
    const auto started = Clock::now();
    for (int i = 0; i < kServers; ++i) {
      if (!backend.call("save_server", R"({"server":)" + server_json(i) + "}")) {
        state.SkipWithError("save_server failed");
        return;
      }
    }
    const double program = seconds_since(started);

    // The same inserts straight into the store, without arguments, gate or answer: what the
    // database layer itself costs (fresh ids, so these are inserts too).
    std::vector<Server> servers;
    for (int i = kServers; i < 2 * kServers; ++i) servers.push_back(json::read_text<Server>(server_json(i)).value());
    const auto store_started = Clock::now();
    for (const Server& server : servers) {
      if (!save_server(*backend.state->db.lock(), server)) {
        state.SkipWithError("the store failed");
        return;
      }
    }
    const double store = seconds_since(store_started);

    const auto shell_started = Clock::now();
    if (database.empty() ||
        !run_shell(fmt::format("sqlite3 '{}' < '{}' > /dev/null", database.string(), script.string()))) {
      state.SkipWithError("the sqlite3 shell failed");
      return;
    }
    const double shell = seconds_since(shell_started);
    state.counters["program_s"] = program;
    state.counters["store_s"] = store;
    state.counters["shell_s"] = shell;
    state.counters["ratio"] = program / shell;
    state.counters["store_ratio"] = store / shell;
  }
}
BENCHMARK(BM_SaveServerAgainstShell)->Iterations(1)->Unit(benchmark::kSecond);

// Paired rounds: each round times one listing through the dispatcher and then the shell's, and
// the ratio is the median of the rounds' ratios.
void BM_ListServersAgainstShell(benchmark::State& state) {
  private_home();
  Backend backend;
  for (int i = 0; i < kServers; ++i) {
    if (!backend.call("save_server", R"({"server":)" + server_json(i) + "}")) {
      state.SkipWithError("save_server failed");
      return;
    }
  }
  const fs::path database = backend.state->db.lock()->file_path();
  const std::string shell_command =
      fmt::format("sqlite3 -json '{}' '{}' > /dev/null", database.string(), kListSelect);
  constexpr int kRounds = 15;
  for (auto _ : state) {
    tessak::bench::PairedRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
      std::string answer;
      const auto started = Clock::now();
      if (!backend.call("list_servers", "{}", &answer)) {
        state.SkipWithError("list_servers failed");
        return;
      }
      const double program = seconds_since(started);
      benchmark::DoNotOptimize(answer);

      const auto shell_started = Clock::now();
      if (!run_shell(shell_command)) {
        state.SkipWithError("the sqlite3 shell failed");
        return;
      }
      const double shell = seconds_since(shell_started);
      rounds.add(program * 1000, shell * 1000);
    }
    rounds.report(state, "program_ms", "shell_ms");
  }
}
BENCHMARK(BM_ListServersAgainstShell)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
