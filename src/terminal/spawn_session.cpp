#include <unistd.h>

#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/signal_stack.hpp"
#include "common/unicode.hpp"
#include "platform/platform.hpp"
#include "terminal/pty_session.hpp"
#include "terminal/session_output.hpp"
#include "terminal/terminal_sessions.hpp"

extern char** environ;

namespace tessak {

namespace {

constexpr std::size_t kReadSize = 8192;

void set_entry(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  for (auto& entry : environment) {
    if (entry.starts_with(prefix)) {
      entry = prefix + value;
      return;
    }
  }
  environment.push_back(prefix + value);
}

std::string child_shell() {
  const auto shell = pty::account_login_shell();
  if (shell && ::access(shell->c_str(), X_OK) == 0) return *shell;
  return "/bin/sh";
}

pty::ChildSpec child_spec(const SessionCommand& command) {
  pty::ChildSpec spec;
  spec.program = command.program;
  spec.arguments = command.arguments;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::string_view(*entry).find('=') != std::string_view::npos) spec.environment.emplace_back(*entry);
  }
  set_entry(spec.environment, "SHELL", child_shell());
  set_entry(spec.environment, "TERM", "xterm-256color");
  set_entry(spec.environment, "COLORTERM", "truecolor");
  for (const auto& [name, value] : command.environment) set_entry(spec.environment, name, value);
  spec.working_directory = home_folder();
  return spec;
}

template <class Tell>
void tell_ignoring_failure(Tell tell) {
  try {
    tell();
  } catch (const std::exception&) {
    // The page may be gone; the session still has to end properly.
  }
}

void pty_reader_loop(std::shared_ptr<SessionOutput> output, std::string session_id,
                     std::shared_ptr<pty::PtyProcess> process, std::shared_ptr<PtySessionTable> sessions,
                     std::uint64_t generation) {
  ensure_signal_stack();
  std::array<char, kReadSize> buffer;
  // A reader whose session was closed or replaced stops waiting: its child is being ended and
  // the read below then finds the end of the output.
  const auto session_gone = [&] {
    std::lock_guard lock(sessions->mutex);
    const auto found = sessions->sessions.find(session_id);
    return found == sessions->sessions.end() || found->second->generation != generation;
  };
  // The first bytes of a character whose other bytes have not been read yet: they wait for the
  // next read, so that a character split between two reads arrives whole.
  std::string unfinished;
  const auto hand_on = [&](std::string_view bytes) {
    if (!bytes.empty()) tell_ignoring_failure([&] { output->on_output(session_id, to_valid_utf8(bytes)); });
  };
  while (true) {
    output->wait_for_room(session_gone);
    const std::size_t got = process->read(buffer);
    if (got == 0) break;
    std::string joined;
    std::string_view bytes(buffer.data(), got);
    if (!unfinished.empty()) {
      joined = unfinished;
      joined.append(bytes);
      bytes = joined;
    }
    const std::size_t tail = utf8_unfinished_tail(bytes);
    hand_on(bytes.substr(0, bytes.size() - tail));
    unfinished.assign(bytes.substr(bytes.size() - tail));
  }
  // Output that ends inside a character shows what is there, as replacement characters.
  hand_on(unfinished);
  // Reaped before the exit is told, so that an ended session leaves no zombie behind.
  const std::optional<int> exit_code = process->wait_and_reap();

  // The entry goes before the exit is told, so that input sent after the exit finds no
  // session rather than a dead one.
  sessions->take(session_id, generation).reset();

  tell_ignoring_failure([&] { output->on_exit(session_id, exit_code); });
}

}  // namespace

Result<CommandEnd> run_to_end(const SessionCommand& command, std::chrono::milliseconds limit) {
  const auto process = TRY(pty::PtyProcess::start(child_spec(command), pty::WindowSize{24, 80}));
  std::mutex mutex;
  std::condition_variable finished_changed;
  bool finished = false;
  bool timed_out = false;
  std::thread watchdog;
  try {
    watchdog = std::thread([&] {
      std::unique_lock lock(mutex);
      if (finished_changed.wait_for(lock, limit, [&] { return finished; })) return;
      timed_out = true;
      lock.unlock();
      process->terminate();
    });
  } catch (const std::system_error& error) {
    // Releasing the last handle kills and reaps the child.
    return fail(AppError::terminal(std::string("failed to start the time limit: ") + error.what()));
  }
  std::array<char, kReadSize> dropped;
  while (process->read(dropped) > 0) {
  }
  const std::optional<int> exit_code = process->wait_and_reap();
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  finished_changed.notify_one();
  watchdog.join();
  return CommandEnd{timed_out ? std::nullopt : exit_code, timed_out};
}

Status spawn_pty_session(const std::shared_ptr<PtySessionTable>& sessions, std::shared_ptr<SessionOutput> output,
                         const std::string& session_id, const SessionCommand& command, std::uint16_t cols,
                         std::uint16_t rows) {
  if (const auto replaced = sessions->take(session_id)) replaced->process->terminate();

  const std::uint64_t generation = sessions->next_generation.fetch_add(1);
  auto process = TRY(pty::PtyProcess::start(child_spec(command), pty::WindowSize{rows, cols}));

  // Registered before the reader starts, so that a child that ends at once is still removed
  // by its own reader.
  {
    std::lock_guard lock(sessions->mutex);
    sessions->sessions[session_id] = std::make_shared<PtySession>(PtySession{generation, process});
  }
  try {
    std::thread(pty_reader_loop, std::move(output), session_id, process, sessions, generation).detach();
  } catch (const std::system_error& error) {
    // Releasing the last handle kills and reaps the child.
    sessions->take(session_id, generation).reset();
    process.reset();
    return fail(AppError::terminal(std::string("failed to start the session reader: ") + error.what()));
  }
  return {};
}

}  // namespace tessak
