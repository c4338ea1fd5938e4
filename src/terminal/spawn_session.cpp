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

HeldSessionId::HeldSessionId(std::shared_ptr<PtySessionTable> sessions, std::string session_id)
    : sessions_(std::move(sessions)), session_id_(std::move(session_id)) {
  std::shared_ptr<PtySession> replaced;
  {
    std::lock_guard lock(sessions_->mutex);
    if (const auto found = sessions_->sessions.find(session_id_); found != sessions_->sessions.end()) {
      replaced = std::move(found->second);
      sessions_->sessions.erase(found);
    }
    generation_ = sessions_->next_generation.fetch_add(1);
    // A hold of an older opening of the id is taken away: this one replaces it.
    sessions_->held[session_id_] = generation_;
    endings_of_all_ = sessions_->endings_of_all.load();
  }
  if (replaced) replaced->process->terminate();
}

HeldSessionId::HeldSessionId(HeldSessionId&& other) noexcept
    : sessions_(std::move(other.sessions_)),
      session_id_(std::move(other.session_id_)),
      generation_(other.generation_),
      endings_of_all_(other.endings_of_all_) {}

HeldSessionId::~HeldSessionId() { release(); }

// Once the session is registered, the entry under its id is no longer a hold of this
// generation, and there is nothing to let go.
void HeldSessionId::release() {
  if (!sessions_) return;
  std::lock_guard lock(sessions_->mutex);
  if (sessions_->holds(session_id_, generation_)) sessions_->held.erase(session_id_);
}

bool HeldSessionId::held() const {
  if (!sessions_) return false;
  std::lock_guard lock(sessions_->mutex);
  return sessions_->holds(session_id_, generation_);
}

bool HeldSessionId::all_sessions_ended_since() const {
  return !sessions_ || sessions_->endings_of_all.load() != endings_of_all_;
}

Status HeldSessionId::spawn(std::shared_ptr<SessionOutput> output, const SessionCommand& command, std::uint16_t cols,
                            std::uint16_t rows) {
  const auto closed = [&] { return fail(AppError::terminal("session " + session_id_ + " was closed before it started")); };
  if (!sessions_) return closed();
  const auto& sessions = sessions_;
  std::shared_ptr<pty::PtyProcess> process;
  {
    // The hold is checked, the child started and the session registered in one step: a close
    // or a newer opening of the id meanwhile (while kubectl switched contexts, say) must leave
    // no child that ran even the first step of its command line. Registered before the reader
    // starts, so that a child that ends at once is still removed by its own reader.
    std::lock_guard lock(sessions->mutex);
    if (!sessions->holds(session_id_, generation_)) return closed();
    sessions->held.erase(session_id_);
    auto started = pty::PtyProcess::start(child_spec(command), pty::WindowSize{rows, cols});
    if (!started) return fail(started.error());
    process = std::move(*started);
    sessions->sessions[session_id_] = std::make_shared<PtySession>(PtySession{generation_, process});
  }
  try {
    std::thread(pty_reader_loop, std::move(output), session_id_, process, sessions, generation_).detach();
  } catch (const std::system_error& error) {
    // Releasing the last handle kills and reaps the child.
    sessions->take(session_id_, generation_).reset();
    process.reset();
    return fail(AppError::terminal(std::string("failed to start the session reader: ") + error.what()));
  }
  return {};
}

Status spawn_pty_session(const std::shared_ptr<PtySessionTable>& sessions, std::shared_ptr<SessionOutput> output,
                         const std::string& session_id, const SessionCommand& command, std::uint16_t cols,
                         std::uint16_t rows) {
  return HeldSessionId(sessions, session_id).spawn(std::move(output), command, cols, rows);
}

}  // namespace tessak
