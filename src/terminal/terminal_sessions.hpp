#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/guarded.hpp"
#include "common/json/record.hpp"
#include "common/sqlite/connection.hpp"

namespace tessak {

class SessionOutput;
struct Cluster;
struct PtySessionTable;
struct Server;

// What one kind of session runs: the program (a path or a name found on the search path),
// its arguments, and environment entries set after TERM and COLORTERM.
struct SessionCommand {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};

// An empty table of live sessions, for the application state that owns it.
std::shared_ptr<PtySessionTable> make_session_table();

// A session id held for a session that starts later, on whichever thread gets there (a
// cluster's shell, once kubectl has switched the context). Holding the id ends the session under
// it at once, as opening it does. Closing the id, another opening of it, or the end of every
// session (another workspace became current) take the hold away, and the spawn then starts
// nothing. A hold dropped unused lets the id go.
class HeldSessionId {
 public:
  HeldSessionId(std::shared_ptr<PtySessionTable> sessions, std::string session_id);
  ~HeldSessionId();
  HeldSessionId(HeldSessionId&& other) noexcept;
  HeldSessionId(const HeldSessionId&) = delete;
  HeldSessionId& operator=(const HeldSessionId&) = delete;
  HeldSessionId& operator=(HeldSessionId&&) = delete;

  const std::string& session_id() const { return session_id_; }
  // False once the hold was taken away (or used).
  bool held() const;
  // True when every session was ended since the hold began: the workspace it began in is no
  // longer current.
  bool all_sessions_ended_since() const;

  // Starts `command` under a new pseudo-terminal of `rows` x `cols` and registers it under the
  // id while the hold lasts, then starts its reader thread, which hands `output` the text of
  // each read and, once, the session's end. When the hold was taken away meanwhile, the started
  // child is ended and the answer is Terminal "session {id} was closed before it started". The
  // hold ends either way.
  Status spawn(std::shared_ptr<SessionOutput> output, const SessionCommand& command, std::uint16_t cols,
               std::uint16_t rows);

 private:
  void release();

  std::shared_ptr<PtySessionTable> sessions_;
  std::string session_id_;
  std::uint64_t generation_ = 0;
  std::uint64_t endings_of_all_ = 0;
};

// Replaces any session under `session_id` and spawns the new one at once (HeldSessionId::spawn).
Status spawn_pty_session(const std::shared_ptr<PtySessionTable>& sessions, std::shared_ptr<SessionOutput> output,
                         const std::string& session_id, const SessionCommand& command, std::uint16_t cols,
                         std::uint16_t rows);

// The user's interactive shell; no role gate, no activity row.
Status open_local_session(const std::shared_ptr<PtySessionTable>& sessions, std::shared_ptr<SessionOutput> output,
                          const std::string& session_id, std::uint16_t cols, std::uint16_t rows);

// ssh with a fixed argument list and "--" before the destination, so that no saved value is
// read as an option; no secret reaches the child.
SessionCommand ssh_session_command(const Server& server);

// kubectl's switch to the cluster's context, with KUBECONFIG set. It runs to its end before the
// shell starts, so that its outcome is known rather than lost inside the shell's command line.
SessionCommand kube_context_command(const Cluster& cluster);
// kubectl's choice of the cluster's namespace for the context it has just switched to; run to its
// end after a successful switch and before the shell starts, its outcome ignored.
SessionCommand kube_namespace_command(const Cluster& cluster);

// `shell` -c with a line that becomes an interactive shell (the shell's path as one single-quoted
// shell word), with KUBECONFIG set.
SessionCommand kube_session_command(const Cluster& cluster, const std::string& shell);

// The kubeconfig whose current context a switch to the cluster changes, as one text per file for
// the spellings that can be told apart without asking the file system ("~/", "//", "./", "x/../",
// a blank path for kubectl's default file, a path relative to the session's working folder): the
// look-up runs where commands wait, and a kubeconfig may sit on a share that hangs.
std::string kubeconfig_key(const Cluster& cluster);

// How a program run to its end finished: its exit code when it ended on its own, nothing when
// a signal ended it; `timed_out` when it outran its limit and was ended for it.
struct CommandEnd {
  std::optional<int> exit_code;
  bool timed_out = false;
};

// Runs `command` under a pseudo-terminal of its own (with the environment a session gets) until
// it ends, its output dropped; one that outlasts `limit` is ended.
Result<CommandEnd> run_to_end(const SessionCommand& command, std::chrono::milliseconds limit);

// A Kubernetes session whose shell runs but whose context kubectl could not switch to: how the
// switch failed, with its exit status.
struct KubeContextFailure {
  std::string context_error;
};

template <>
struct json::Describe<KubeContextFailure> {
  static constexpr auto record = json::describe_record<KubeContextFailure>(
      "KubeContextFailure", json::required("contextError", &KubeContextFailure::context_error));
};

// The body of ssh_connect, after the role gate: look the server up, open the session at a size
// raised to at least 1 x 1, then do the bookkeeping (the last-used time, an activity row), which
// never fails the command. The database lock and the session table's are never held at once.
Status connect_ssh_session(Guarded<sqlite::Connection>& db, const std::shared_ptr<PtySessionTable>& sessions,
                           std::shared_ptr<SessionOutput> output, const std::string& server_id,
                           const std::string& session_id, std::uint16_t cols, std::uint16_t rows);

// A Kubernetes session on its way: the cluster as it was read, and the session id held for it.
struct KubeOpening {
  std::shared_ptr<const Cluster> cluster;
  HeldSessionId session;
};

// The body of kube_open comes in two parts, because kubectl's context switch may take seconds.
// The first, after the role gate and in the order commands arrive: look the cluster up, refuse
// values kubectl or the session would misread, and hold the session id (which ends a session
// under it).
Result<KubeOpening> start_kube_session(Guarded<sqlite::Connection>& db, const std::shared_ptr<PtySessionTable>& sessions,
                                       const std::string& cluster_id, const std::string& session_id);
// The second, on any thread, one at a time for each kubeconfig and in the order the openings
// began (the caller's part): nothing when the id is no longer held; else the context switch,
// the namespace once the switch worked, then the shell at a size raised to at least 1 x 1
// (while the id is still held), then an activity row unless every session was ended meanwhile.
// Nothing more when the context was switched.
Result<std::optional<KubeContextFailure>> finish_kube_session(KubeOpening opening, Guarded<sqlite::Connection>& db,
                                                              std::shared_ptr<SessionOutput> output,
                                                              std::uint16_t cols, std::uint16_t rows);

// Input for the session's child; never blocks: what the terminal cannot take now is queued.
// NotFound "session {id}" for an unknown id.
Status write_to_session(PtySessionTable& sessions, const std::string& session_id, std::string_view bytes);
// An unknown id is no error; sizes are passed on as given, 0 included.
Status resize_session(const std::string& session_id, std::uint16_t cols, std::uint16_t rows,
                      PtySessionTable& sessions);
// Removes the session and ends its child's process group; an unknown id is no error.
void close_session(PtySessionTable& sessions, const std::string& session_id);
// Removes every session and ends every child's process group (a workspace became current).
void kill_all_sessions(PtySessionTable& sessions);

// SHELL when it is set and valid UTF-8 (even empty), else "/bin/bash".
std::string default_shell();
// HOME when set and not empty, else the account's home folder, else unknown.
std::optional<std::string> home_folder();
// A leading "~/" replaced by the home folder; anything else unchanged.
std::string expand_home(std::string_view path);
// One POSIX shell word: single quotes around the value, each quote inside as '\''.
std::string shell_quote(std::string_view value);

}  // namespace tessak
