// Redaction speed: a 50 MB generated transcript (commands, outputs, assignments, credential
// tokens of every kind, private keys, non-ASCII text and a few very long lines) redacted step
// by step as a generation does it, the same transcript as one text, single lines of 1 MB and
// 10 MB to show that the cost grows linearly with the input, and a 400 KB line of here-strings.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ai/redaction/redact_text.hpp"

namespace {

using namespace tessak;

constexpr std::size_t kTranscriptSize = 50u << 20;

const std::string& transcript() {
  static const std::string text = [] {
    const std::string block =
        "$ kubectl get pods -n payments\n"
        "NAME                         READY   STATUS    RESTARTS   AGE\n"
        "api-7f9c5d7b9-x2k4p          1/1     Running   0          3d\n"
        "$ export DB_PASSWORD=s3cr3t-value\n"
        "$ curl -H 'Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl' https://api\n"
        "{\"aws\": \"AKIAIOSFODNN7EXAMPLE\", \"gh\": \"ghp_abcdefghijklmnopqrstuvwxyz0123456789\",\n"
        " \"slack\": \"xoxb-1234-5678-abcdefgh\", \"claude\": \"sk-ant-api03-abcdefghij\",\n"
        " \"openai\": \"sk-abcdefghijklmnopqrstuvwx\", \"google\": \"AIzaSyA-abcdefghijklmnopqrstuvwxyz1\"}\n"
        "password: hunter2\r\n"
        "-----BEGIN OPENSSH PRIVATE KEY-----\n"
        "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
        "-----END OPENSSH PRIVATE KEY-----\n"
        "2024-05-01T12:00:00Z pod/api-7f9c ready \xE2\x9C\x93 latency=12ms status=200 OK \xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE\n"
        "$ helm upgrade api ./chart --set image.tag=1.4.2 --set token=abc123 --wait\n";
    std::string long_line;
    while (long_line.size() < (256u << 10)) long_line += "x=1 y=2 AKIAIOSFODNN7EXAMPLE 0123456789abcdef ";
    long_line += '\n';
    std::string out;
    out.reserve(kTranscriptSize + block.size() + long_line.size());
    std::size_t blocks = 0;
    while (out.size() < kTranscriptSize) {
      out += block;
      if (++blocks % 512 == 0) out += long_line;
    }
    return out;
  }();
  return text;
}

struct Step {
  std::string command;
  std::string output;
};

// The same text cut into steps: a command line, then the output up to the next command.
const std::vector<Step>& steps() {
  static const std::vector<Step> cut = [] {
    std::vector<Step> out;
    const std::string& text = transcript();
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t command_end = text.find('\n', pos);
      const std::size_t next = text.find("\n$ ", command_end);
      const std::size_t output_end = next == std::string::npos ? text.size() : next + 1;
      out.push_back({text.substr(pos, command_end - pos), text.substr(command_end + 1, output_end - command_end - 1)});
      pos = output_end;
    }
    return out;
  }();
  return cut;
}

void BM_RedactTranscriptSteps(benchmark::State& state) {
  std::size_t bytes = 0;
  for (const Step& step : steps()) bytes += step.command.size() + step.output.size();
  for (auto _ : state) {
    for (const Step& step : steps()) {
      benchmark::DoNotOptimize(redact_text(step.command));
      benchmark::DoNotOptimize(redact_text(step.output));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RedactTranscriptSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

// As one text the output is one fresh 50 MB allocation, whose first touch of every page shows.
void BM_RedactTranscript(benchmark::State& state) {
  const std::string& text = transcript();
  for (auto _ : state) benchmark::DoNotOptimize(redact_text(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RedactTranscript)->Unit(benchmark::kMillisecond)->UseRealTime();

// One line without a line feed, as a terminal that never wraps would record it.
void BM_RedactSingleLine(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string line;
  line.reserve(size + 64);
  while (line.size() < size) line += "key=value some words --token=abc ghp_abcdefgh AKIAIOSFODNN7EXAMPLE ";
  line.resize(size);
  for (auto _ : state) benchmark::DoNotOptimize(redact_text(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_RedactSingleLine)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A line of here-strings fed to one command ("cat <<<b <<<b …"): each asks what the command
// reads on its standard input, which the command's words before it tell.
void BM_RedactHereStringLine(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string line = "cat";
  while (line.size() < size) line += " <<<b";
  for (auto _ : state) benchmark::DoNotOptimize(redact_text(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_RedactHereStringLine)->Arg(400'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
