#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tessak::testing {

// Counts the files renamed onto one name in a folder, which is how every atomic write ends:
// the number of times a file was saved. The folder is made when missing.
class RenamesInto {
 public:
  RenamesInto(const std::filesystem::path& folder, std::string name)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    std::filesystem::create_directories(folder);
    // The creations of the temporary files are watched too: the kernel merges an event into an
    // identical one just before it, and two renames onto the same name look identical.
    ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE);
  }
  ~RenamesInto() { ::close(fd_); }
  RenamesInto(const RenamesInto&) = delete;
  RenamesInto& operator=(const RenamesInto&) = delete;

  // The renames since the last call.
  int take() {
    int count = 0;
    alignas(inotify_event) char buffer[65536];
    while (true) {
      const auto got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return count;
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if ((event->mask & IN_MOVED_TO) && event->len > 0 && std::string_view(event->name) == name_) ++count;
        at += sizeof(inotify_event) + event->len;
      }
    }
  }

 private:
  int fd_;
  std::string name_;
};

}  // namespace tessak::testing
