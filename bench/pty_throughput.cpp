// Output throughput of terminal sessions: a child writing 100 MB through its pseudo-terminal
// into the session reader and the event sink, against `cat` of the same data into a
// pseudo-terminal drained by a bare read loop. The ratio of the two is the cost of the session
// machinery (polling, UTF-8 checking, one JSON event per read).

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "commands/pty_events.hpp"
#include "common/event_sink.hpp"
#include "platform/pty/child_process.hpp"
#include "platform/pty/pseudo_terminal.hpp"
#include "terminal/pty_session.hpp"
#include "terminal/terminal_sessions.hpp"

namespace {

using namespace tessak;

constexpr std::size_t kDataSize = 100u << 20;

// 100 MB of terminal-like text: lines of ASCII with some multi-byte characters. The file
// goes with the program: it is removed when its static owner is destroyed at exit.
struct DataFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tessak-bench-pty-" + std::to_string(::getpid()));

  DataFile() {
    std::ofstream out(path, std::ios::binary);
    const std::string line = "2024-05-01T12:00:00Z pod/api-7f9c ready \xE2\x9C\x93 latency=12ms status=200 OK\n";
    std::size_t written = 0;
    while (written < kDataSize) {
      const auto part = std::min(line.size(), kDataSize - written);
      out.write(line.data(), static_cast<std::streamsize>(part));
      written += part;
    }
  }
  ~DataFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
};

const std::filesystem::path& data_file() {
  static const DataFile file;
  return file.path;
}

class CountingEvents final : public EventSink {
 public:
  void emit(std::string name, nlohmann::ordered_json payload) override {
    if (name == "pty://output") {
      bytes += payload["data"].get_ref<const std::string&>().size();
      ++events;
    } else if (name == "pty://exit") {
      exited.set_value();
    }
  }
  std::atomic<std::size_t> bytes = 0;
  std::atomic<std::size_t> events = 0;
  std::promise<void> exited;
};

void BM_SessionToEventSink(benchmark::State& state) {
  const auto& file = data_file();
  const auto sessions = std::make_shared<PtySessionTable>();
  std::size_t bytes = 0;
  std::size_t events = 0;
  for (auto _ : state) {
    auto sink = std::make_shared<CountingEvents>();
    auto exited = sink->exited.get_future();
    const auto opened =
        spawn_pty_session(sessions, pty_events(sink), "bench", SessionCommand{"cat", {file.string()}, {}}, 200, 50);
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    exited.wait();
    bytes += sink->bytes;
    events += sink->events;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
  state.counters["bytes_per_event"] = static_cast<double>(bytes) / static_cast<double>(events);
}

void BM_CatIntoBareReadLoop(benchmark::State& state) {
  const auto& file = data_file();
  for (auto _ : state) {
    auto pair = pty::open_pty_pair(pty::WindowSize{50, 200});
    if (!pair) {
      state.SkipWithError(pair.error().text().c_str());
      return;
    }
    pty::ChildSpec spec{"/bin/cat", {file.string()}, {}, {}};
    auto child = pty::spawn_child(spec, pair->slave.get());
    if (!child) {
      state.SkipWithError(child.error().text().c_str());
      return;
    }
    pair->slave.reset();
    char buffer[8192];
    std::size_t total = 0;
    while (true) {
      const ssize_t got = ::read(pair->master.get(), buffer, sizeof buffer);
      if (got <= 0) break;
      total += static_cast<std::size_t>(got);
    }
    benchmark::DoNotOptimize(total);
    child->reap();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
}

BENCHMARK(BM_SessionToEventSink)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CatIntoBareReadLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
