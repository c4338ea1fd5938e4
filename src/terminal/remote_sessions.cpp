#include <algorithm>

#include "application/app_state.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {

SessionCommand ssh_session_command(const SshTarget& target) {
  SessionCommand command;
  command.program = "ssh";
  command.arguments = {"-p", std::to_string(target.port), "-o", "ServerAliveInterval=30",
                       "-o", "StrictHostKeyChecking=accept-new"};
  if (target.auth_type == "ssh_key" && target.key_path) {
    command.arguments.push_back("-i");
    command.arguments.push_back(expand_home(*target.key_path));
  }
  command.arguments.push_back("--");
  command.arguments.push_back(target.username + "@" + target.host);
  return command;
}

SessionCommand kube_session_command(const KubeTarget& target, const std::string& shell) {
  // Both kubectl steps may fail (no kubectl, unknown context): the shell comes up anyway.
  std::string line = "kubectl config use-context " + shell_quote(target.context) +
                     " >/dev/null 2>&1; kubectl config set-context --current --namespace=" +
                     shell_quote(target.namespace_name) + " >/dev/null 2>&1; exec " + shell_quote(shell) + " -i";
  return SessionCommand{shell, {"-c", std::move(line)}, {{"KUBECONFIG", expand_home(target.kubeconfig_path)}}};
}

Status open_ssh_session(AppState& state, std::shared_ptr<EventSink> events, const std::string& session_id,
                        const SshTarget& target, std::uint16_t cols, std::uint16_t rows) {
  return spawn_pty_session(state, std::move(events), session_id, ssh_session_command(target),
                           std::max<std::uint16_t>(cols, 1), std::max<std::uint16_t>(rows, 1));
}

Status open_kube_session(AppState& state, std::shared_ptr<EventSink> events, const std::string& session_id,
                         const KubeTarget& target, std::uint16_t cols, std::uint16_t rows) {
  return spawn_pty_session(state, std::move(events), session_id, kube_session_command(target, default_shell()),
                           std::max<std::uint16_t>(cols, 1), std::max<std::uint16_t>(rows, 1));
}

}  // namespace tessak
