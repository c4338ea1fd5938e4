#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/types.h>

namespace tessak::testing {

// A path as a JSON string, for the arguments of a command.
inline std::string quoted(const std::filesystem::path& path) { return nlohmann::json(path.string()).dump(); }

// How a test run as root starts the host: with root's power to pass over the permission bits of
// files, or held to them as an ordinary user is, so that a folder another user closed to everyone
// stays closed to the host.
enum class FilePermissions { PassedOver, Held };

// A running `tessak-testhost --stdio`, driven line by line like the page drives the window.
class TesthostProcess {
 public:
  // Extra environment entries ("NAME=value") override the inherited ones.
  explicit TesthostProcess(std::vector<std::string> env = {},
                           FilePermissions permissions = FilePermissions::PassedOver);
  ~TesthostProcess();
  TesthostProcess(const TesthostProcess&) = delete;
  TesthostProcess& operator=(const TesthostProcess&) = delete;

  struct Reply {
    bool ok = false;
    nlohmann::ordered_json value;  // the value, or the error text as a JSON string
    std::string raw;               // the whole reply line
    std::string error() const { return ok ? std::string() : value.get<std::string>(); }
  };

  // Sends a request and waits for its reply.
  Reply call(const std::string& cmd, const std::string& args_json = "{}");
  // Sends one raw line; its reply is awaited by the id the line carries.
  void send_raw(const std::string& line);
  long send(const std::string& cmd, const std::string& args_json = "{}");
  // How long a reply or event may take before the host counts as stuck: a sanitizer build on
  // two busy cores runs several times slower than a plain one.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  static constexpr std::chrono::seconds kStuckAfter{100};
#else
  static constexpr std::chrono::seconds kStuckAfter{20};
#endif
  Reply wait_reply(long id, std::chrono::milliseconds timeout = kStuckAfter);
  Reply menu(const std::string& item);

  // Waits for the next event of that name whose payload matches the predicate.
  std::optional<nlohmann::ordered_json> wait_event(const std::string& name,
                                                   std::function<bool(const nlohmann::ordered_json&)> match = {},
                                                   std::chrono::milliseconds timeout = kStuckAfter);
  std::vector<nlohmann::ordered_json> events_named(const std::string& name);

  // Closes stdin and waits for the process to exit; returns its exit status.
  int finish();
  // The ids of the replies in the order they arrived, and lines that were neither.
  std::vector<long> reply_order();
  std::vector<std::string> other_lines();
  const std::string& stderr_text();
  pid_t pid() const { return pid_; }

 private:
  void read_stdout();

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  long next_id_ = 1000;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<long, Reply> replies_;
  std::vector<long> reply_order_;
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events_;
  std::vector<std::string> other_lines_;
  std::string stderr_text_;
  bool exited_ = false;
  int status_ = -1;
};

}  // namespace tessak::testing
