// tessak: the desktop program. Start-up hands the back end's dispatcher and events to the
// window layer, builds the application context on its own thread, builds the window and runs
// the event loop until the user quits.

#include <pthread.h>

#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "application/app_state.hpp"
#include "application/application_context.hpp"
#include "application/runtime.hpp"
#include "application/startup.hpp"
#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"
#include "common/contained.hpp"
#include "common/error.hpp"
#include "common/panic.hpp"
#include "common/signal_stack.hpp"
#include "desktop/desktop_shell.hpp"
#include "desktop/page_events.hpp"

namespace tessak {
namespace {

// Start-up failures end the process through the panic path with the step's text and the
// error's debug form.
[[noreturn]] void start_up_failed(std::string_view step, std::string_view detail,
                                  std::source_location where = std::source_location::current()) {
  panic(fmt::format("{}: {}", step, detail), where);
}

// The context is built on a thread of its own with a large stack and joined at once, so
// start-up stays sequential.
ApplicationContext build_context_on_large_stack() {
  constexpr std::size_t kStackSize = 8 * 1024 * 1024;
  struct Job {
    std::optional<ApplicationContext> context;
  } job;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  pthread_t thread{};
  const int error = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        ensure_signal_stack();
        pthread_setname_np(pthread_self(), "gen-app-context");
        // A thread's entry is a C frame: no exception may unwind out of it.
        run_contained("the start-up thread", [data] { static_cast<Job*>(data)->context = build_application_context(); });
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    start_up_failed("unable to create thread with 8MiB stack", os_error_text(error));
  }
  pthread_join(thread, nullptr);
  if (!job.context) start_up_failed("unable to build the application context", "an exception was contained");
  return std::move(*job.context);
}

[[noreturn]] void run_application() {
  // Steps 1 to 4: the panic hook, the active workspace's database, AppState.
  const std::unique_ptr<AppState> state_owner = start_application();
  AppState& state = *state_owner;
  Runtime runtime;

  // The framework's part: the event emitter, the dispatcher as the one command handler, and
  // the window layer that carries the menu, the dialogs and the opener.
  desktop::PageEventSink events;
  Dispatcher dispatcher(state, events, runtime);
  register_all_commands(dispatcher.registry());
  desktop::DesktopShell desktop(events, [&dispatcher](CommandCall call) {
    return dispatcher.dispatch(std::move(call));
  });

  ApplicationContext context = build_context_on_large_stack();

  if (auto built = desktop.build(std::move(context)); !built) {
    start_up_failed("error while running Tessak", built.error().debug());
  }
  desktop.run();
}

}  // namespace
}  // namespace tessak

int main() { tessak::run_application(); }
