/*
 * Opens a terminal session on the user's default shell run interactively, with at least one column
 * and one row, and types a key-binding command into it when that shell is zsh.
 */
#include <algorithm>

#include "terminal/pty_session.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {

namespace {

// Trailing slashes go first, keeping a lone "/", then the text after the last slash is kept:
// "/usr/bin/zsh/" gives "zsh", and "zsh" gives itself.
std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Status open_local_session(const std::shared_ptr<PtySessionTable>& sessions, std::shared_ptr<SessionOutput> output,
                          const std::string& session_id, std::uint16_t cols, std::uint16_t rows) {
  const std::string shell = default_shell();
  const SessionCommand command{shell, {"-i"}, {}};
  TRY_STATUS(spawn_pty_session(sessions, std::move(output), session_id, command, std::max<std::uint16_t>(cols, 1),
                               std::max<std::uint16_t>(rows, 1)));
  // zsh may start in vi mode when EDITOR says so; the terminal pane expects emacs keys.
  if (last_component(shell) == "zsh") {
    [[maybe_unused]] const auto ignored = write_to_session(*sessions, session_id, "bindkey -e && clear\r");
  }
  return {};
}

}  // namespace tessak
