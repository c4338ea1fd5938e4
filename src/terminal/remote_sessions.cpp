#include <algorithm>
#include <filesystem>

#include "common/time.hpp"
#include "infrastructure/infrastructure.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {

namespace {

std::uint16_t at_least_one(std::uint16_t cells) { return std::max<std::uint16_t>(cells, 1); }

// Switching a context or its namespace only edits the kubeconfig file; the limit is for a
// kubectl that hangs, since the opening waits for it.
constexpr std::chrono::seconds kContextSwitchLimit{10};

SessionCommand kubectl_command(const Cluster& cluster, std::vector<std::string> arguments) {
  return SessionCommand{"kubectl", std::move(arguments), {{"KUBECONFIG", expand_home(cluster.kubeconfig_path)}}};
}

// Why kubectl could not switch to the cluster's context, or nothing when it did.
std::optional<KubeContextFailure> context_switch_failure(const Cluster& cluster) {
  const std::string step = "kubectl config use-context";
  const auto ended = run_to_end(kube_context_command(cluster), kContextSwitchLimit);
  const auto failure = [](std::string text) { return KubeContextFailure{std::move(text)}; };
  if (!ended) return failure(step + " could not start: " + ended.error().message());
  if (ended->timed_out) {
    return failure(step + " did not finish within " + std::to_string(kContextSwitchLimit.count()) + " seconds");
  }
  if (!ended->exit_code) return failure(step + " was ended by a signal");
  if (*ended->exit_code != 0) return failure(step + " exited with status " + std::to_string(*ended->exit_code));
  return std::nullopt;
}

}  // namespace

SessionCommand ssh_session_command(const Server& server) {
  SessionCommand command;
  command.program = "ssh";
  command.arguments = {"-p", std::to_string(server.port), "-o", "ServerAliveInterval=30",
                       "-o", "StrictHostKeyChecking=accept-new"};
  if (server.auth_type == "ssh_key" && server.key_path) {
    command.arguments.push_back("-i");
    command.arguments.push_back(expand_home(*server.key_path));
  }
  command.arguments.push_back("--");
  command.arguments.push_back(server.username + "@" + server.host);
  return command;
}

SessionCommand kube_context_command(const Cluster& cluster) {
  return kubectl_command(cluster, {"config", "use-context", cluster.context});
}

SessionCommand kube_namespace_command(const Cluster& cluster) {
  return kubectl_command(cluster, {"config", "set-context", "--current", "--namespace=" + cluster.namespace_name});
}

SessionCommand kube_session_command(const Cluster& cluster, const std::string& shell) {
  return SessionCommand{
      shell, {"-c", "exec " + shell_quote(shell) + " -i"}, {{"KUBECONFIG", expand_home(cluster.kubeconfig_path)}}};
}

std::string kubeconfig_key(const Cluster& cluster) {
  // The file kubectl reads: a blank path leaves KUBECONFIG empty for it, so it takes its default
  // file, and a relative one is found from the working folder the session gets (the home folder).
  // Keyed as written, either would get a queue of its own beside a cluster naming that file.
  std::filesystem::path path = expand_home(cluster.kubeconfig_path.empty() ? "~/.kube/config" : cluster.kubeconfig_path);
  if (path.is_relative()) {
    if (const auto home = home_folder()) path = std::filesystem::path(*home) / path;
  }
  return path.lexically_normal().string();
}

Status connect_ssh_session(Guarded<sqlite::Connection>& db, const std::shared_ptr<PtySessionTable>& sessions,
                           std::shared_ptr<SessionOutput> output, const std::string& server_id,
                           const std::string& session_id, std::uint16_t cols, std::uint16_t rows) {
  // The database lock is released before the session map's is taken: never both at once.
  const auto servers = TRY(list_servers(*db.lock()));
  const auto server = std::ranges::find(servers, server_id, &Server::id);
  if (server == servers.end()) return fail(AppError::not_found("server " + server_id));

  TRY_STATUS(spawn_pty_session(sessions, std::move(output), session_id, ssh_session_command(*server),
                               at_least_one(cols), at_least_one(rows)));

  [[maybe_unused]] const auto touched = touch_server_last_used(*db.lock(), server_id, now_rfc3339());
  record_activity(db, "ssh", server->name, server->id);
  return {};
}

Result<KubeOpening> start_kube_session(Guarded<sqlite::Connection>& db, const std::shared_ptr<PtySessionTable>& sessions,
                                       const std::string& cluster_id, const std::string& session_id) {
  const auto clusters = TRY(list_clusters(*db.lock()));
  const auto cluster = std::ranges::find(clusters, cluster_id, &Cluster::id);
  if (cluster == clusters.end()) return fail(AppError::not_found("cluster " + cluster_id));
  // kubectl would read such a value as an option of its own (--kubeconfig=…, --server=…).
  if (cluster->context.starts_with('-') || cluster->namespace_name.starts_with('-')) {
    return fail(AppError::terminal("a Kubernetes context or namespace must not begin with \"-\""));
  }
  // Refused before kubectl runs at all, as the session would refuse it: nothing changes.
  for (const std::string* value : {&cluster->context, &cluster->namespace_name, &cluster->kubeconfig_path}) {
    if (value->find('\0') != std::string::npos) {
      return fail(AppError::terminal("a value for the session contains a NUL byte"));
    }
  }
  return KubeOpening{std::make_shared<const Cluster>(*cluster), HeldSessionId(sessions, session_id)};
}

Result<std::optional<KubeContextFailure>> finish_kube_session(KubeOpening opening, Guarded<sqlite::Connection>& db,
                                                              std::shared_ptr<SessionOutput> output,
                                                              std::uint16_t cols, std::uint16_t rows) {
  const Cluster& cluster = *opening.cluster;
  const auto closed = [&] {
    return fail(AppError::terminal("session " + opening.session.session_id() + " was closed before it started"));
  };
  // A session closed while this waited its turn does not switch the user's context for nobody.
  if (!opening.session.held()) return closed();
  const auto failure = context_switch_failure(cluster);
  if (!failure) {
    if (!opening.session.held()) return closed();
    // Run here rather than in the shell's own line, so that the next switch of this kubeconfig
    // waits for it too: run beside that switch, it would set this namespace on the other
    // cluster's context, or write back this context over it. Like the shell, the session comes
    // up whether or not it worked.
    [[maybe_unused]] const auto namespace_set = run_to_end(kube_namespace_command(cluster), kContextSwitchLimit);
  }
  TRY_STATUS(opening.session.spawn(std::move(output), kube_session_command(cluster, default_shell()),
                                   at_least_one(cols), at_least_one(rows)));
  record_activity(db, "kubernetes", cluster.name, cluster.id,
                  [&] { return !opening.session.all_sessions_ended_since(); });
  return failure;
}

}  // namespace tessak
