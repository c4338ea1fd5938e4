#include "notebook/log_note.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/app_data_dir.hpp"
#include "common/unique_fd.hpp"
#include "notebook/objects.hpp"

namespace tessak {

std::optional<std::filesystem::path> log_note_path(const std::filesystem::path& workspace_root,
                                                   std::string_view kind) {
  // Not made here: whoever writes a note or takes the lock makes its folder when it is missing.
  const auto data = app_data_dir_location();
  if (!data) return std::nullopt;
  std::string name = sha256_hex(workspace_root.native()).substr(0, 32);
  if (!kind.empty()) name += "." + std::string(kind);
  return *data / "notebook-logs" / (name + ".json");
}

void write_log_note(const std::filesystem::path& path, std::string_view text) {
  const auto open_note = [&] {
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  };
  // The folder is made once; every later note is written without looking for it.
  UniqueFd fd = open_note();
  if (!fd && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    fd = open_note();
  }
  if (!fd) return;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto written = ::write(fd.get(), rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

void forget_log_note(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace tessak
