#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace tessak::bench {

inline double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The program against a baseline doing the same work, one after the other in each round, so
// that both see the same load: the counters are the medians over the rounds and the range of
// the rounds' ratios.
class PairedRounds {
 public:
  void add(double program, double baseline) {
    program_.push_back(program);
    baseline_.push_back(baseline);
    ratios_.push_back(program / baseline);
  }

  void report(benchmark::State& state, const std::string& program_name, const std::string& baseline_name) const {
    if (ratios_.empty()) return;
    state.counters[program_name] = median(program_);
    state.counters[baseline_name] = median(baseline_);
    state.counters["ratio"] = median(ratios_);
    state.counters["ratio_min"] = *std::min_element(ratios_.begin(), ratios_.end());
    state.counters["ratio_max"] = *std::max_element(ratios_.begin(), ratios_.end());
  }

 private:
  std::vector<double> program_;
  std::vector<double> baseline_;
  std::vector<double> ratios_;
};

}  // namespace tessak::bench
