/*
 * Opens a pseudo-terminal pair at a starting size in character cells and changes that size later,
 * turning failures into terminal errors that carry the system's error text.
 */
#include "platform/pty/pseudo_terminal.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace tessak::pty {

namespace {

// Only rows and columns are set; the pixel sizes stay zero.
winsize to_winsize(WindowSize size) {
  winsize ws{};
  ws.ws_row = size.rows;
  ws.ws_col = size.cols;
  return ws;
}

bool set_cloexec(int fd) { return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

}  // namespace

Result<PtyPair> open_pty_pair(WindowSize size) {
  int master = -1;
  int slave = -1;
  winsize ws = to_winsize(size);
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    return fail(AppError::terminal("failed to open a pseudo-terminal: " + os_error_text(errno)));
  }
  // Both ends are owned before they are marked close-on-exec, so a failure there closes them on
  // return.
  PtyPair pair{UniqueFd(master), UniqueFd(slave)};
  if (!set_cloexec(master) || !set_cloexec(slave)) {
    return fail(AppError::terminal("failed to open a pseudo-terminal: " + os_error_text(errno)));
  }
  return pair;
}

Status resize_pty(int master_fd, WindowSize size) {
  const winsize ws = to_winsize(size);
  if (::ioctl(master_fd, TIOCSWINSZ, &ws) != 0) {
    return fail(AppError::terminal("failed to resize the pseudo-terminal: " + os_error_text(errno)));
  }
  return {};
}

}  // namespace tessak::pty
