// Runbook search and related runbooks over 10,000 generated runbooks of 2 to 4 KB (front
// matter, incident headings, prose, fenced shell commands, host names and addresses), read
// from a warm page cache. Each call walks the folder as the commands do; the warm runs keep the
// parsed runbooks between calls as the program does, the cold run starts each call with nothing
// kept (in a heap that earlier calls have grown) and reads, parses and scores every file. The
// comparison with `rg -il` asks the test host, the first search in a process of its own. The
// large-file runs show what a folder of files too large to search costs, and the most that one
// search or related call reads.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "runbooks/runbook_cache.hpp"
#include "runbooks/runbook_folder.hpp"
#include "runbooks/runbook_related.hpp"
#include "runbooks/runbook_search.hpp"
#include "runbooks/runbook_walk.hpp"
#include "paired_rounds.hpp"
#include "private_home.hpp"
#include "support/testhost_process.hpp"

namespace {

using namespace tessak;
namespace fs = std::filesystem;

constexpr int kRunbooks = 10'000;

const std::vector<std::string> kServices = {"nginx", "redis", "postgres", "kafka", "etcd", "haproxy", "grafana",
                                            "docker", "kubelet", "rabbitmq", "elasticsearch", "php-fpm"};
const std::vector<std::string> kErrors = {"OOMKilled", "CrashLoopBackOff", "502", "503", "ECONNREFUSED",
                                          "connection refused", "no space left on device", "too many open files"};
const std::vector<std::string> kCommands = {"systemctl restart {}", "kubectl -n {} rollout restart deploy/api",
                                            "journalctl -u {} --since today", "df -h /var/lib/{}",
                                            "kubectl get pods -n {} -o wide", "docker logs {} --tail 200"};
const std::vector<std::string> kProse = {
    "The on-call engineer was paged after the error rate crossed the alert threshold.",
    "Latency on the checkout path rose steadily for about twenty minutes before anyone noticed.",
    "We checked the dashboards, the recent deploys and the load balancer health checks first.",
    "The fix was rolled out to one zone, watched for ten minutes, then applied everywhere.",
    "Customers saw intermittent failures; retries hid most of them from the status page.",
    "Capacity planning had not accounted for the batch jobs that run at the top of the hour.",
    "\xD0\x9F\xD0\xBE\xD1\x81\xD0\xBB\xD0\xB5 \xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB7\xD0\xB0\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA\xD0\xB0 "
    "\xD1\x81\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB8\xD1\x81 \xD0\xB2\xD0\xB5\xD1\x80\xD0\xBD\xD1\x83\xD0\xBB\xD1\x81\xD1\x8F.",
};

std::string runbook_text(std::mt19937& random, int index) {
  const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  const auto& service = pick(kServices);
  const auto& error = pick(kErrors);
  const auto host = fmt::format("{}-{:02}.prod.example.com", service, index % 40);
  const auto target = std::uniform_int_distribution<std::size_t>(2048, 4096)(random);

  std::string text = fmt::format("---\ntitle: {} {} on {}\ndate: 2024-{:02}-{:02}\ntags: [{}, incident]\n---\n\n",
                                 service, error, host, 1 + index % 12, 1 + index % 28, service);
  text += fmt::format("# {} {} on {}\n\n## Problem\n\n", service, error, host);
  text += fmt::format("Alerts fired for {} on {} (10.{}.{}.{}) with {}.\n\n", service, host, index % 250, index % 7,
                      index % 200, error);
  while (text.size() < target / 2) text += pick(kProse) + "\n";
  text += "\n## What helped\n\n```\n";
  for (int i = 0; i < 3; ++i) text += fmt::format(fmt::runtime(pick(kCommands)), service) + "\n";
  text += "```\n\n";
  while (text.size() < target) text += pick(kProse) + "\n";
  return text;
}

struct Corpus {
  fs::path root;
  fs::path folder;
  std::string some_id;
};

// The folders as a command holds them, opened.
RootFolder opened(const fs::path& folder) { return open_root_as_given(folder).value(); }

const Corpus& corpus() {
  static const Corpus made = [] {
    Corpus c;
    c.root = fs::canonical(fs::temp_directory_path()) / fmt::format("tessak-bench-runbooks-{}", ::getpid());
    c.folder = c.root / "Runbooks";
    std::mt19937 random(20241214);
    for (int i = 0; i < kRunbooks; ++i) {
      const auto dir = c.folder / fmt::format("team-{}", i % 10);
      fs::create_directories(dir);
      std::ofstream(dir / fmt::format("incident-{:05}.md", i), std::ios::binary) << runbook_text(random, i);
    }
    c.some_id = (c.folder / "team-3" / "incident-00123.md").string();
    std::atexit([] { fs::remove_all(corpus().root); });
    // Files written this recently are not kept between calls yet.
    std::this_thread::sleep_for(kRunbookSettleTime + std::chrono::milliseconds(100));
    // Warm the page cache.
    std::vector<LeftOutFile> left_out;
    benchmark::DoNotOptimize(collect_runbooks(opened(c.root), opened(c.folder), left_out));
    return c;
  }();
  return made;
}

double p90(const std::vector<double>& runs) {
  auto sorted = runs;
  std::sort(sorted.begin(), sorted.end());
  return sorted.empty() ? 0 : sorted[(sorted.size() * 9 + 9) / 10 - 1];
}

void BM_RunbooksSearch(benchmark::State& state, const char* query) {
  const auto& c = corpus();
  RunbookCache cache;
  std::vector<LeftOutFile> left_out;
  benchmark::DoNotOptimize(cache.collect(opened(c.root), opened(c.folder), left_out));
  for (auto _ : state) {
    const auto root = opened(c.root);
    const auto folder = runbooks_folder(root, "Runbooks");
    auto hits = search_runbooks(cache.collect(root, *folder, left_out), query);
    benchmark::DoNotOptimize(hits);
  }
}

void BM_RunbooksSearchCold(benchmark::State& state) {
  const auto& c = corpus();
  for (auto _ : state) {
    RunbookCache cache;
    std::vector<LeftOutFile> left_out;
    const auto root = opened(c.root);
    const auto folder = runbooks_folder(root, "Runbooks");
    auto hits = search_runbooks(cache.collect(root, *folder, left_out), "nginx 502");
    benchmark::DoNotOptimize(hits);
  }
}

using tessak::bench::milliseconds_since;

// `runbooks_search` asked of the test host, timed from the request to its answer: the back end
// as the program runs it, start-up and all, in a process of its own.
double timed_search(tessak::testing::TesthostProcess& host, const std::string& args) {
  const auto started = std::chrono::steady_clock::now();
  const auto reply = host.call("runbooks_search", args);
  const double elapsed = milliseconds_since(started);
  if (!reply.ok || reply.value.empty()) throw std::runtime_error("runbooks_search failed: " + reply.raw);
  return elapsed;
}

// A search against `rg -il` of the same term over the same files, in paired rounds whose order
// flips from one round to the next. The first search runs in a test host started for that
// round alone, after its start-up: nothing is kept yet and its heap has never held the
// runbooks, as on a user's first search after launching the program. A repeated search asks
// one test host again and again after a first call. `rg` must be on the path (Debian's
// ripgrep).
void BM_SearchAgainstRipgrep(benchmark::State& state, bool first_search) {
  const auto& c = corpus();
  tessak::bench::private_home();
  constexpr int kRounds = 9;
  const std::string term = "nginx";
  const std::string rg = fmt::format("rg -il '{}' '{}' > /dev/null", term, c.folder.string());
  const std::string args = fmt::format(R"({{"root":{},"folder":"Runbooks","query":"{}"}})",
                                       tessak::testing::quoted(c.root), term);
  if (std::system(rg.c_str()) != 0) {
    state.SkipWithError("rg is not available");
    return;
  }
  const auto run_rg = [&] {
    const auto started = std::chrono::steady_clock::now();
    if (std::system(rg.c_str()) != 0) throw std::runtime_error("rg failed");
    return milliseconds_since(started);
  };
  std::unique_ptr<tessak::testing::TesthostProcess> kept;
  if (!first_search) {
    kept = std::make_unique<tessak::testing::TesthostProcess>();
    timed_search(*kept, args);
  }
  for (auto _ : state) {
    tessak::bench::PairedRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
      std::unique_ptr<tessak::testing::TesthostProcess> fresh;
      if (first_search) fresh = std::make_unique<tessak::testing::TesthostProcess>();
      auto& host = first_search ? *fresh : *kept;
      double program = 0;
      double baseline = 0;
      if (round % 2 == 0) {
        program = timed_search(host, args);
        baseline = run_rg();
      } else {
        baseline = run_rg();
        program = timed_search(host, args);
      }
      rounds.add(program, baseline);
    }
    rounds.report(state, "program_ms", "rg_ms");
  }
}

void BM_RunbooksRelated(benchmark::State& state) {
  const auto& c = corpus();
  RunbookCache cache;
  std::vector<LeftOutFile> left_out;
  benchmark::DoNotOptimize(related_runbooks(cache.collect(opened(c.root), opened(c.folder), left_out), c.some_id));
  for (auto _ : state) {
    const auto root = opened(c.root);
    const auto folder = runbooks_folder(root, "Runbooks");
    auto related = related_runbooks(cache.collect(root, *folder, left_out), c.some_id);
    benchmark::DoNotOptimize(related);
  }
}

// A folder as a shared one may hold it: 100 runbooks of usual size beside 40 sparse files that
// claim 63 MiB each and take no disk, and a folder of 40 runbooks of 2 MiB of dense text each,
// together past what one command reads. Each call starts with nothing kept.
struct LargeCorpus {
  fs::path root;
  fs::path sparse;
  fs::path dense;
  std::string dense_id;
};

const LargeCorpus& large_corpus() {
  static const LargeCorpus made = [] {
    LargeCorpus c;
    c.root = fs::canonical(fs::temp_directory_path()) / fmt::format("tessak-bench-large-runbooks-{}", ::getpid());
    c.sparse = c.root / "Sparse";
    c.dense = c.root / "Dense";
    fs::create_directories(c.sparse);
    fs::create_directories(c.dense);
    std::mt19937 random(20250101);
    for (int i = 0; i < 100; ++i) {
      std::ofstream(c.sparse / fmt::format("incident-{:03}.md", i), std::ios::binary) << runbook_text(random, i);
    }
    for (int i = 0; i < 40; ++i) {
      const auto path = c.sparse / fmt::format("large-{:02}.md", i);
      std::ofstream(path, std::ios::binary) << runbook_text(random, i);
      fs::resize_file(path, std::uintmax_t{63} << 20);
    }
    for (int i = 0; i < 40; ++i) {
      std::string text = runbook_text(random, i);
      while (text.size() < (std::size_t{2} << 20) - 4096) text += runbook_text(random, i);
      std::ofstream(c.dense / fmt::format("dense-{:02}.md", i), std::ios::binary) << text;
    }
    c.dense_id = (c.dense / "dense-00.md").string();
    std::atexit([] { fs::remove_all(large_corpus().root); });
    return c;
  }();
  return made;
}

void BM_RunbooksSearchLargeFiles(benchmark::State& state, bool dense) {
  const auto& c = large_corpus();
  const auto& folder = dense ? c.dense : c.sparse;
  std::size_t left_out = 0;
  for (auto _ : state) {
    RunbookCache cache;
    std::vector<LeftOutFile> left;
    auto hits = search_runbooks(cache.collect(opened(c.root), opened(folder), left), "nginx 502");
    left_out = left.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["left_out"] = static_cast<double>(left_out);
}

void BM_RunbooksRelatedLargeFiles(benchmark::State& state) {
  const auto& c = large_corpus();
  for (auto _ : state) {
    RunbookCache cache;
    std::vector<LeftOutFile> left_out;
    auto related = related_runbooks(cache.collect(opened(c.root), opened(c.dense), left_out), c.dense_id);
    benchmark::DoNotOptimize(related);
  }
}

BENCHMARK_CAPTURE(BM_RunbooksSearch, two_terms, "nginx 502")->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("p90", p90)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RunbooksSearch, no_terms, "")->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("p90", p90)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RunbooksSearch, russian, "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB7\xD0\xB0\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA")
    ->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("p90", p90)->ReportAggregatesOnly(true);
BENCHMARK(BM_RunbooksSearchCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_SearchAgainstRipgrep, first, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchAgainstRipgrep, kept, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunbooksRelated)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("p90", p90)->ReportAggregatesOnly(true);

BENCHMARK_CAPTURE(BM_RunbooksSearchLargeFiles, sparse_63_mib, false)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RunbooksSearchLargeFiles, dense_past_the_total, true)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RunbooksRelatedLargeFiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
