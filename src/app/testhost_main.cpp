// tessak-testhost: the back end's start-up and dispatcher behind newline-delimited JSON on
// stdin/stdout, so that everything a window can ask of the back end can be asked without one.

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "application/app_state.hpp"
#include "application/menu.hpp"
#include "application/runtime.hpp"
#include "application/serial_executor.hpp"
#include "application/startup.hpp"
#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"
#include "common/event_sink.hpp"
#include "common/json/parse.hpp"
#include "common/json/write.hpp"

namespace tessak {
namespace {

using json::Json;

// Replies and events come from several threads; each is one whole line.
class LineWriter {
 public:
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

class StdoutEvents final : public EventSink {
 public:
  explicit StdoutEvents(LineWriter& out) : out_(out) {}
  void emit(std::string name, Json payload) override {
    Json line = Json::object();
    line["event"] = std::move(name);
    line["payload"] = std::move(payload);
    out_.write(json::to_compact(line));
  }

 private:
  LineWriter& out_;
};

// Counts calls that still owe an answer, so that the end of input can wait for them.
class Outstanding {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void done() {
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    zero_.notify_all();
  }
  void wait_for_zero() {
    std::unique_lock lock(mutex_);
    zero_.wait(lock, [&] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  long count_ = 0;
};

std::string reply_line(const std::string& id_text, bool ok, const std::string& json_text) {
  return "{\"id\":" + id_text + (ok ? ",\"ok\":true,\"value\":" : ",\"ok\":false,\"error\":") + json_text + "}";
}

// A request that names a key twice is ambiguous: which `cmd` or `id` was meant?
std::optional<std::string> repeated_key(const json::Value& request) {
  std::set<std::string_view> seen;
  for (const auto& [key, value] : request.members) {
    if (!seen.insert(key).second) return key;
  }
  return std::nullopt;
}

int run_stdio() {
  LineWriter out;
  StdoutEvents events(out);
  // Start-up steps 1 to 4 as in the desktop program; a failure ends the process here.
  const std::unique_ptr<AppState> state_owner = start_application();
  AppState& state = *state_owner;
  Runtime runtime;
  Dispatcher dispatcher(state, events, runtime);
  register_all_commands(dispatcher.registry());
  SerialExecutor main_loop;
  Outstanding outstanding;

  out.write(R"({"ready":true})");

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto request = json::parse(line);
    if (!request || !request->is_object()) {
      const auto message = request ? std::string("a request must be a JSON object") : request.error().text();
      out.write(reply_line("null", false, json::to_compact(message)));
      continue;
    }
    if (const auto repeated = repeated_key(*request)) {
      out.write(reply_line("null", false, json::to_compact(fmt::format("duplicate field `{}`", *repeated))));
      continue;
    }
    // The id goes back exactly as written: a number converted on the way could come back
    // rounded, or as null.
    const json::Value* id = request->find("id");
    const std::string id_text = id ? line.substr(id->offset, id->length) : "null";
    auto reply = [&out, &outstanding, id_text](bool ok, std::string json_text) {
      out.write(reply_line(id_text, ok, json_text));
      outstanding.done();
    };

    if (const json::Value* menu = request->find("menu")) {
      outstanding.add();
      const std::string item = menu->is_string() ? menu->text : std::string();
      // Menu items are chosen on the main loop, as the window's menu is.
      main_loop.post([&events, reply, item] {
        handle_menu_event(item, events);
        reply(true, "null");
      });
      continue;
    }

    const json::Value* cmd = request->find("cmd");
    if (!cmd || !cmd->is_string()) {
      out.write(reply_line(id_text, false, json::to_compact(std::string("a request needs a \"cmd\" string"))));
      continue;
    }
    const json::Value* args = request->find("args");
    CommandCall call{cmd->text, args ? line.substr(args->offset, args->length) : std::string("{}"), reply};
    outstanding.add();
    main_loop.post([&dispatcher, call = std::move(call)]() mutable {
      const auto name = call.name;
      auto reply = call.reply;
      if (!dispatcher.dispatch(std::move(call))) reply(false, json::to_compact(command_not_found_text(name)));
    });
  }

  outstanding.wait_for_zero();
  std::fflush(stdout);
  // Like the desktop program, end without tearing anything down: terminal children and
  // running tasks go with the process.
  std::_Exit(0);
}

}  // namespace
}  // namespace tessak

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "--stdio") {
    std::fprintf(stderr, "usage: tessak-testhost --stdio\n");
    return 2;
  }
  // Requests are read through std::cin and replies written with C stdio: unsynchronised, the
  // stream reads its input in blocks rather than a character at a time.
  std::ios::sync_with_stdio(false);
  return tessak::run_stdio();
}
