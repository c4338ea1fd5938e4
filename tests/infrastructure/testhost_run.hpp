/*
 * Spawns the test host binary once in stdio mode, with exactly the given environment variables and
 * no others. All requests are written to a scratch file that becomes the child's standard input.
 * Standard output comes back through a pipe and is read to EOF before the child is reaped. Each
 * output line is parsed as JSON and indexed by its `id`, so `reply` can fetch a request's answer
 * after the run; `request` builds the lines sent in.
 */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "infrastructure/temp_folder.hpp"

namespace tessak::testing {

// Runs `tessak-testhost --stdio` once with the given environment and request lines, and
// answers the reply of each request by its id.
class TesthostRun {
 public:
  // `scratch` lives until `run` returns, and the spawned child opens the input file before that.
  static TesthostRun run(const std::map<std::string, std::string>& environment, const std::vector<std::string>& requests) {
    TempFolder scratch;
    std::string input;
    for (const auto& request : requests) input += request + "\n";
    const auto input_path = scratch.write("stdin", input);

    int out[2];
    // Both pipe ends are close-on-exec, so the child does not keep the read end. The dup2 copy on
    // descriptor 1 loses the flag and stays open as the child's stdout.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);

    std::vector<std::string> env_lines;
    // Only these variables reach the child; the parent's environment is not passed on.
    for (const auto& [key, value] : environment) env_lines.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& line : env_lines) envp.push_back(line.data());
    envp.push_back(nullptr);
    std::string program = TESSAK_TESTHOST_PATH;
    std::string flag = "--stdio";
    char* argv[] = {program.data(), flag.data(), nullptr};

    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string output;
    char buffer[4096];
    // The parent closed its copy of the write end, so `read` returns 0 once the child exits and
    // closes stdout, which ends this loop.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    // Lines without an `id` are skipped. The key is the id's JSON dump, so a numeric id 3 is
    // stored under "3", which `reply(3)` finds; a string id would dump with quotes and not match.
    TesthostRun result;
    std::size_t start = 0;
    while (start < output.size()) {
      const std::size_t end = output.find('\n', start);
      const auto line = nlohmann::json::parse(output.substr(start, end - start));
      if (line.contains("id")) result.replies_[line["id"].dump()] = line;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return result;
  }

  // {"ok":…, "value"|"error":…} of the request with this id.
  const nlohmann::json& reply(int id) const {
    // When a reply is missing, the failed expectation is reported and a shared null JSON value is
    // returned, so callers can keep going.
    static const nlohmann::json none;
    const auto it = replies_.find(std::to_string(id));
    EXPECT_NE(it, replies_.end()) << "no reply to request " << id;
    return it == replies_.end() ? none : it->second;
  }

 private:
  std::map<std::string, nlohmann::json> replies_;
};

// A request line.
inline std::string request(int id, const std::string& cmd, const std::string& args_json = "{}") {
  // `cmd` and `args_json` are pasted in as they are, so `args_json` must already be valid JSON.
  return R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" + args_json + "}";
}

}  // namespace tessak::testing
