/*
 * Runs the test host as a child process and talks to it in JSON objects, one per line. Commands go
 * to its stdin, each under an id from next_id_. A reader thread splits its stdout into events,
 * replies keyed by id, and other lines, all guarded by mutex_. Callers block on changed_ until
 * what they wait for arrives or the host's stdout closes (exited_). Stderr stays in its pipe until
 * stderr_text() drains it.
 */
#include "support/testhost_process.hpp"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessak::testing {
namespace {

// Keeps each inherited variable that no override names, then appends the overrides; a name is the
// text before the first '='. With HOME=/root and PATH=/bin inherited and the override HOME=/t, the
// result is PATH=/bin, HOME=/t.
std::vector<std::string> merged_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& o : overrides) overridden = overridden || o.substr(0, o.find('=')) == name;
    if (!overridden) out.push_back(entry);
  }
  out.insert(out.end(), overrides.begin(), overrides.end());
  return out;
}

}  // namespace

TesthostProcess::TesthostProcess(std::vector<std::string> env, FilePermissions permissions) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // All six ends are close-on-exec, so the host keeps only the copies that put() makes onto
  // descriptors 0, 1 and 2.
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  const auto environment = merged_environment(env);
  // envp points into environment, and both are built before the fork, so the child only has to
  // make system calls.
  std::vector<char*> envp;
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const char* path = TESSAK_TESTHOST_PATH;
  pid_ = fork();
  if (pid_ == 0) {
    // Straight to the kernel: after a fork of a threaded process, a sanitizer's wrappers of
    // these calls may wait for a lock another thread held at the fork.
    // dup3, which arm64 has (it has no dup2); it refuses a descriptor that already is its
    // target (a test run with a standard stream closed), which then only has to survive exec.
    const auto put = [](int from, int to) {
      if (from == to) {
        ::syscall(SYS_fcntl, from, F_SETFD, 0);
      } else {
        ::syscall(SYS_dup3, from, to, 0);
      }
    };
    put(in_pipe[0], 0);
    put(out_pipe[1], 1);
    put(err_pipe[1], 2);
    // Its own process group, so that a test can end it with everything it started.
    ::syscall(SYS_setpgid, 0, 0);
    if (permissions == FilePermissions::Held) {
      // Out of the bounding set, these powers are not given back when root runs the program.
      // Without them to drop (not root), the host is held to the bits anyway.
      for (const int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        ::syscall(SYS_prctl, PR_CAPBSET_DROP, power, 0, 0, 0);
      }
    }
    char* argv[] = {const_cast<char*>(path), const_cast<char*>("--stdio"), nullptr};
    ::syscall(SYS_execve, path, argv, envp.data());
    ::syscall(SYS_exit_group, 127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // The parent closes its copies of the child's ends; otherwise a read of the host's stdout would
  // never see end of file after the host exits.
  stdin_fd_ = in_pipe[1];
  stdout_fd_ = out_pipe[0];
  stderr_fd_ = err_pipe[0];
  reader_ = std::thread([this] { read_stdout(); });
  // The first line is the ready line.
  std::unique_lock lock(mutex_);
  // The result of the wait is not checked: after 30 seconds without a line the constructor returns
  // anyway. A host that could not be executed closes its stdout, and exited_ then ends the wait
  // early.
  changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !other_lines_.empty() || exited_; });
}

TesthostProcess::~TesthostProcess() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (pid_ > 0) {
    // The negative pid ends the process group that the child made with setpgid, so the programs it
    // started end too. The second kill reaches the host even if it never made that group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
  }
  // The join comes after the kills because the reader stays in read until the host's stdout
  // closes.
  if (reader_.joinable()) reader_.join();
  if (stdout_fd_ >= 0) close(stdout_fd_);
  if (stderr_fd_ >= 0) close(stderr_fd_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

void TesthostProcess::read_stdout() {
  std::string pending;
  char buffer[65536];
  while (true) {
    const auto got = read(stdout_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t newline;
    // One read may end in the middle of a line or hold several lines; pending carries the
    // unfinished tail into the next read.
    while ((newline = pending.find('\n')) != std::string::npos) {
      const auto line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      // Exceptions are turned off, so a line that does not parse gives a value that is not an
      // object and is stored in other_lines_.
      auto parsed = nlohmann::ordered_json::parse(line, nullptr, false);
      std::lock_guard lock(mutex_);
      if (parsed.is_object() && parsed.contains("event")) {
        events_.emplace_back(parsed["event"].get<std::string>(), parsed["payload"]);
      } else if (parsed.is_object() && parsed.contains("ok") && parsed["id"].is_number_integer()) {
        Reply r;
        r.ok = parsed["ok"].get<bool>();
        r.value = r.ok ? parsed["value"] : parsed["error"];
        r.raw = line;
        replies_[parsed["id"].get<long>()] = std::move(r);
        reply_order_.push_back(parsed["id"].get<long>());
      } else {
        other_lines_.push_back(line);
      }
      changed_.notify_all();
    }
  }
  // End of file or a read error marks the host as ended and wakes every waiter, so the waits
  // return at once instead of running out their timeouts.
  std::lock_guard lock(mutex_);
  exited_ = true;
  changed_.notify_all();
}

void TesthostProcess::send_raw(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const auto n = write(stdin_fd_, text.data() + done, text.size() - done);
    if (n <= 0) throw std::runtime_error("test host stdin closed");
    done += static_cast<std::size_t>(n);
  }
}

long TesthostProcess::send(const std::string& cmd, const std::string& args_json) {
  const long id = next_id_++;
  send_raw("{\"id\":" + std::to_string(id) + ",\"cmd\":" + nlohmann::json(cmd).dump() + ",\"args\":" + args_json + "}");
  return id;
}

TesthostProcess::Reply TesthostProcess::wait_reply(long id, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // exited_ can satisfy the predicate on its own, so the second check tells a host that ended
  // without this reply apart from one that answered.
  if (!changed_.wait_for(lock, timeout, [&] { return replies_.contains(id) || exited_; }) || !replies_.contains(id)) {
    const bool exited = exited_;
    lock.unlock();
    // What the host said on its way out is what explains a missing reply.
    throw std::runtime_error("no reply for request " + std::to_string(id) +
                             (exited ? "; the test host ended, saying: " + stderr_text() : std::string()));
  }
  // The reply is copied out and stays stored, so the same id can be waited on again.
  return replies_[id];
}

TesthostProcess::Reply TesthostProcess::call(const std::string& cmd, const std::string& args_json) {
  return wait_reply(send(cmd, args_json));
}

TesthostProcess::Reply TesthostProcess::menu(const std::string& item) {
  const long id = next_id_++;
  send_raw("{\"id\":" + std::to_string(id) + ",\"menu\":" + nlohmann::json(item).dump() + "}");
  return wait_reply(id);
}

std::optional<nlohmann::ordered_json> TesthostProcess::wait_event(
    const std::string& name, std::function<bool(const nlohmann::ordered_json&)> match,
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // seen survives each wakeup, so each event is tested once. The scan starts at the first event
  // ever received, so an event that came before this call can still match. The result is empty on
  // timeout or when the host ended without a match.
  std::size_t seen = 0;
  std::optional<nlohmann::ordered_json> found;
  changed_.wait_for(lock, timeout, [&] {
    for (; seen < events_.size(); ++seen) {
      if (events_[seen].first == name && (!match || match(events_[seen].second))) {
        found = events_[seen].second;
        return true;
      }
    }
    return exited_;
  });
  return found;
}

std::vector<nlohmann::ordered_json> TesthostProcess::events_named(const std::string& name) {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::ordered_json> out;
  for (const auto& [n, payload] : events_) {
    if (n == name) out.push_back(payload);
  }
  return out;
}

int TesthostProcess::finish() {
  if (stdin_fd_ >= 0) {
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
  int status = 0;
  // The raw waitpid status is returned, so 0 means a normal exit with code 0.
  waitpid(pid_, &status, 0);
  if (reader_.joinable()) reader_.join();
  exited_ = true;
  // pid_ is -1 afterwards, so the destructor neither signals nor waits on a process that has
  // already been reaped.
  pid_ = -1;
  status_ = status;
  return status;
}

std::vector<long> TesthostProcess::reply_order() {
  std::lock_guard lock(mutex_);
  return reply_order_;
}

std::vector<std::string> TesthostProcess::other_lines() {
  std::lock_guard lock(mutex_);
  return other_lines_;
}

const std::string& TesthostProcess::stderr_text() {
  char buffer[4096];
  // Non-blocking reads stop at what the pipe holds now instead of waiting for the host to close
  // stderr; stderr_text_ keeps growing across calls.
  fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
  while (true) {
    const auto n = read(stderr_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    stderr_text_.append(buffer, static_cast<std::size_t>(n));
  }
  return stderr_text_;
}

}  // namespace tessak::testing
