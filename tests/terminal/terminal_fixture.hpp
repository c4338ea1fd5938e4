#pragma once

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/app_state.hpp"
#include "commands/pty_events.hpp"
#include "infrastructure/workspace_database.hpp"
#include "terminal/pty_session.hpp"
#include "terminal/terminal_sessions.hpp"
#include "terminal/terminal_test_support.hpp"

namespace tessak::testing {

// Sessions under a temporary home, with /bin/sh as the user's shell and a folder of fake
// programs first on the search path. Every session still open at the end is killed and waited
// for, so that no test leaves a process behind.
class TerminalFixture : public ::testing::Test {
 protected:
  TerminalFixture()
  {
    std::filesystem::create_directories(home_.path() / "bin");
    const char* path = ::getenv("PATH");
    env_.set("HOME", home_.path().string())
        .set("SHELL", "/bin/sh")
        .set("PATH", (home_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"))
        .set("PS1", "$ ")
        .unset("ENV");
  }

  ~TerminalFixture() override {
    std::vector<std::pair<std::string, pid_t>> open;
    {
      std::lock_guard lock(state_.pty_sessions->mutex);
      for (const auto& [id, session] : state_.pty_sessions->sessions) open.emplace_back(id, session->process->pid());
    }
    kill_all_sessions(*state_.pty_sessions);
    for (const auto& [id, pid] : open) EXPECT_TRUE(wait_until_gone(pid)) << "session " << id << " left pid " << pid;
  }

  pid_t pid_of(const std::string& id) {
    std::lock_guard lock(state_.pty_sessions->mutex);
    const auto found = state_.pty_sessions->sessions.find(id);
    return found == state_.pty_sessions->sessions.end() ? -1 : found->second->process->pid();
  }
  std::optional<std::uint64_t> generation_of(const std::string& id) {
    std::lock_guard lock(state_.pty_sessions->mutex);
    const auto found = state_.pty_sessions->sessions.find(id);
    if (found == state_.pty_sessions->sessions.end()) return std::nullopt;
    return found->second->generation;
  }
  std::size_t session_count() {
    std::lock_guard lock(state_.pty_sessions->mutex);
    return state_.pty_sessions->sessions.size();
  }

  // Types a line that prints a computed marker and waits for the result, which the echo of the
  // typed line itself cannot contain.
  bool shell_answers(const std::string& id, int a = 6, int b = 7) {
    const auto from = events_->size();
    if (!write_to_session(*state_.pty_sessions, id, "echo M$((" + std::to_string(a) + "*" + std::to_string(b) + "))K\n")) {
      return false;
    }
    return events_->wait_for_output(id, "M" + std::to_string(a * b) + "K", from);
  }

  // Runs `command` and waits for its output between "<<" and ">>", which the echo of the typed
  // line cannot contain: the shell joins the quoted halves of each mark. (Skipping the echo up to
  // its line end is not enough: the end of the line before may still be arriving.)
  std::string shell_output(const std::string& id, const std::string& command) {
    const auto from = events_->size();
    EXPECT_TRUE(write_to_session(*state_.pty_sessions, id, "echo \"<\"\"<$(" + command + ")>\"\">\"\n"));
    std::string found;
    events_->wait_until([&](const auto& events) {
      const auto text = CollectingEventSink::output_of(events, id, from);
      const auto start = text.find("<<");
      if (start == std::string::npos) return false;
      const auto end = text.find(">>", start);
      if (end == std::string::npos) return false;
      found = text.substr(start + 2, end - start - 2);
      return true;
    });
    return found;
  }

  TempDir home_;
  ScopedEnv env_;
  AppState state_{open_test_database(home_.path() / "tessak.db")};
  std::shared_ptr<CollectingEventSink> events_ = std::make_shared<CollectingEventSink>();
};

}  // namespace tessak::testing
