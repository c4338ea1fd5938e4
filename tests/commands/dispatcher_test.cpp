// tessak-label: threaded

#include "commands/dispatcher.hpp"

#include <future>
#include <mutex>
#include <set>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "commands/record_types.hpp"
#include "commands/register_commands.hpp"
#include "support/isolated_home.hpp"
#include "support/member_role.hpp"

namespace tessak {
namespace {

class NullEvents final : public EventSink {
 public:
  void emit(std::string, json::Json) override {}
};

sqlite::Connection memory_database() {
  sqlite3* handle = nullptr;
  sqlite3_open(":memory:", &handle);
  return sqlite::Connection(handle);
}

struct Answer {
  bool ok = false;
  std::string text;
};

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() : state_(memory_database()), runtime_(2, 2), dispatcher_(state_, events_, runtime_) {}

  // Dispatches and waits for the one answer; counts every answer the call gets.
  Answer call(const std::string& name, const std::string& args) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto count = std::make_shared<std::atomic<int>>(0);
    const bool known = dispatcher_.dispatch({name, args, [promise, count](bool ok, std::string text) {
                                               if (count->fetch_add(1) == 0) promise->set_value({ok, std::move(text)});
                                             }});
    if (!known) return {false, "(unknown)"};
    auto answer = promise->get_future().get();
    answers_seen_.push_back(count);
    return answer;
  }

  NullEvents events_;
  AppState state_;
  Runtime runtime_;
  Dispatcher dispatcher_;
  std::vector<std::shared_ptr<std::atomic<int>>> answers_seen_;
};

// A record that stands before another argument of its row must read, so that the missing one
// is the first refusal.
std::string valid_record(std::string_view type) {
  if (type == "ProviderConfig") return R"({"kind":"k","model":"m"})";
  if (type == "TranscriptInput") return R"({"title":"t","kind":"k","steps":[]})";
  return "{}";
}

std::string valid_value(const ArgSpec& arg) {
  switch (arg.kind) {
    case ArgKind::Text: return R"("x")";
    case ArgKind::OptionalText: return R"("x")";
    case ArgKind::U16: return "1";
    case ArgKind::Bool: return "true";
    case ArgKind::OptionalU64: return "1";
    case ArgKind::Role: return R"("owner")";
    case ArgKind::Bytes: return "[]";
    case ArgKind::Record: return valid_record(arg.record_type);
    case ArgKind::RecordList: return "[]";
    case ArgKind::AnyJson: return "null";
  }
  return "null";
}

TEST_F(DispatcherTest, TheTableHoldsEveryCommandOnce) {
  std::set<std::string_view> names;
  for (const auto& spec : command_table()) names.insert(spec.name);
  EXPECT_EQ(command_table().size(), 105u);
  EXPECT_EQ(names.size(), 105u);
}

TEST_F(DispatcherTest, EveryMissingRequiredKeyFailsBeforeGateAndBody) {
  int bodies_run = 0;
  int gates_run = 0;
  auto& registry = dispatcher_.registry();
  const auto body = [&](const auto&, CommandContext&) -> Result<json::Json> {
    ++bodies_run;
    return nullptr;
  };
  for_each_row([&]<FixedString Name>() { registry.add<Name>(body); });
  registry.set_gate_check([&](CommandGate, CommandContext&) -> Status {
    ++gates_run;
    return {};
  });

  int checked = 0;
  for (const auto& spec : command_table()) {
    for (std::size_t missing = 0; missing < spec.args.size(); ++missing) {
      const auto kind = spec.args[missing].kind;
      if (kind == ArgKind::OptionalText || kind == ArgKind::OptionalU64) continue;
      std::string args = "{";
      for (std::size_t i = 0; i < spec.args.size(); ++i) {
        if (i == missing) continue;
        if (args.size() > 1) args += ",";
        args += "\"" + std::string(spec.args[i].key) + "\":" + valid_value(spec.args[i]);
      }
      args += "}";
      const auto answer = call(std::string(spec.name), args);
      const auto key = std::string(spec.args[missing].key);
      const auto name = std::string(spec.name);
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.text, json::to_compact("invalid args `" + key + "` for command `" + name + "`: command " +
                                              name + " missing required key " + key));
      ++checked;
    }
  }
  EXPECT_GT(checked, 150);
  EXPECT_EQ(bodies_run, 0);
  EXPECT_EQ(gates_run, 0);
  for (const auto& count : answers_seen_) EXPECT_EQ(count->load(), 1);
}

TEST_F(DispatcherTest, NamesMatchExactly) {
  for (const char* name : {"NOW_ISO", " now_iso", "now_iso ", "now", ""}) {
    EXPECT_FALSE(dispatcher_.dispatch({name, "{}", [](bool, std::string) {}})) << name;
  }
  EXPECT_EQ(command_not_found_text("NOW_ISO"), "Command NOW_ISO not found");
}

TEST_F(DispatcherTest, UnregisteredBodiesSayTheyAreNotAvailableYet) {
  const auto answer = call("list_servers", "{}");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, R"("command list_servers is not available yet")");
}

TEST_F(DispatcherTest, GateRefusalStopsTheBody) {
  bool ran = false;
  dispatcher_.registry().add<"delete_server">([&](const auto&, CommandContext&) -> Result<json::Json> {
    ran = true;
    return nullptr;
  });
  // Without a role gate a gated command is refused, never run unchecked.
  EXPECT_FALSE(call("delete_server", R"({"id":"s"})").ok);
  dispatcher_.registry().set_gate_check([](CommandGate gate, CommandContext&) -> Status {
    return fail(AppError::other("workspace role Reader cannot " + std::string(gate_action(gate))));
  });
  const auto answer = call("delete_server", R"({"id":"s"})");
  EXPECT_EQ(answer.text, R"("workspace role Reader cannot edit inventory")");
  EXPECT_FALSE(ran);
}

TEST_F(DispatcherTest, AThrowingBodyIsAnsweredOnceAsAnError) {
  dispatcher_.registry().add<"now_iso">([](const auto&, CommandContext&) -> Result<json::Json> {
    throw std::runtime_error("boom");
  });
  const auto answer = call("now_iso", "{}");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, R"("command now_iso failed: boom")");
  // And the dispatcher keeps serving.
  dispatcher_.registry().add<"now_iso">([](const auto&, CommandContext&) -> Result<json::Json> { return "t"; });
  EXPECT_EQ(call("now_iso", "{}").text, R"("t")");
  for (const auto& count : answers_seen_) EXPECT_EQ(count->load(), 1);
}

// A throw anywhere in a call, not only in its body, ends as that call's error: nothing may
// unwind into the transport, which calls in from C frames.
TEST_F(DispatcherTest, AThrowBeforeOrAfterTheBodyIsTheCallsError) {
  auto& registry = dispatcher_.registry();
  const auto succeed = [](const auto&, CommandContext&) -> Result<json::Json> { return nullptr; };
  // A reader of the arguments that throws.
  registry.add_handler("save_server", [](const json::Value&) -> Result<ReadyCall> { throw std::runtime_error("reader broke"); });
  registry.add<"delete_server">(succeed);
  registry.add<"ping_host">([](const auto&, CommandContext&) -> Result<json::Json> { throw 7; });
  registry.set_gate_check([](CommandGate gate, CommandContext&) -> Status {
    if (gate == CommandGate::EditInventory) throw std::runtime_error("gate broke");
    return {};
  });

  EXPECT_EQ(call("save_server", R"({"server":{}})").text, R"("command save_server failed: reader broke")");
  EXPECT_EQ(call("delete_server", R"({"id":"s"})").text, R"("command delete_server failed: gate broke")");
  // On a thread of the runtime, with something that is not a std::exception.
  EXPECT_EQ(call("ping_host", R"({"host":"h","port":1})").text, R"("command ping_host failed")");
  // A transport whose answer throws: the throw stays inside the dispatcher.
  int answers = 0;
  EXPECT_TRUE(dispatcher_.dispatch({"save_server", R"({"server":{}})", [&answers](bool, std::string) {
                                      ++answers;
                                      throw std::runtime_error("transport broke");
                                    }}));
  EXPECT_EQ(answers, 1);
  for (const auto& count : answers_seen_) EXPECT_EQ(count->load(), 1);
}

TEST_F(DispatcherTest, ResultsAndErrorsTakeTheirJsonForms) {
  auto& registry = dispatcher_.registry();
  registry.add<"lock_vault">([](const auto&, CommandContext&) -> Result<json::Json> { return nullptr; });
  registry.add<"vault_exists">([](const auto&, CommandContext&) -> Result<json::Json> {
    return fail(AppError::locked());
  });
  EXPECT_EQ(call("lock_vault", "{}").text, "null");
  const auto locked = call("vault_exists", "{}");
  EXPECT_FALSE(locked.ok);
  EXPECT_EQ(locked.text, R"("vault is locked")");
}

TEST_F(DispatcherTest, AsynchronousCommandsReturnBeforeTheirBodyRuns) {
  std::promise<void> release;
  auto released = release.get_future().share();
  dispatcher_.registry().add<"ping_host">([released](const auto& args, CommandContext&) -> Result<json::Json> {
    released.wait();
    return args["host"_arg];
  });
  std::promise<std::string> answered;
  EXPECT_TRUE(dispatcher_.dispatch({"ping_host", R"({"host":"h","port":1})",
                                    [&](bool, std::string text) { answered.set_value(text); }}));
  auto answer = answered.get_future();
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(answer.get(), R"("h")");
}

// The fixture's runtime has two workers; commands launched on threads of their own may wait
// in any number without taking them.
TEST_F(DispatcherTest, OwnThreadCommandsLeaveTheWorkersFree) {
  std::promise<void> release;
  auto released = release.get_future().share();
  dispatcher_.registry().add<"check_for_update">(
      [released](const auto&, CommandContext&) -> Result<json::Json> {
        released.wait();
        return nullptr;
      },
      CommandLaunch::OwnThread);
  dispatcher_.registry().add<"ping_host">([](const auto& args, CommandContext&) -> Result<json::Json> {
    return args["host"_arg];
  });
  auto answers = std::make_shared<std::vector<std::promise<std::string>>>(5);
  std::vector<std::future<std::string>> held;
  for (auto& promise : *answers) held.push_back(promise.get_future());
  for (std::size_t i = 0; i < answers->size(); ++i) {
    EXPECT_TRUE(dispatcher_.dispatch(
        {"check_for_update", "{}", [answers, i](bool, std::string text) { (*answers)[i].set_value(text); }}));
  }
  EXPECT_EQ(call("ping_host", R"({"host":"h","port":1})").text, R"("h")");
  release.set_value();
  for (auto& answer : held) EXPECT_EQ(answer.get(), "null");
}

// A synchronous body that hands its last step on (to the blocking pool, or to its turn behind
// others of its key) returns at once, and that step's outcome, whatever it is, answers the call
// once.
TEST_F(DispatcherTest, ASynchronousBodyMayLeaveItsAnswerToTheBlockingPoolOrItsTurn) {
  using Rest = std::function<Result<CommandAnswer>()>;
  using Finish = std::function<CommandAnswer(CommandContext&, Rest)>;
  const Finish finishers[] = {
      [](CommandContext& context, Rest rest) { return context.finish_on_blocking_pool(std::move(rest)); },
      [](CommandContext& context, Rest rest) { return context.finish_in_turn("key", std::move(rest)); },
  };
  const std::pair<Rest, Answer> cases[] = {
      {[]() -> Result<CommandAnswer> { return json::Json("late"); }, {true, R"("late")"}},
      {[]() -> Result<CommandAnswer> { return fail(AppError::locked()); }, {false, R"("vault is locked")"}},
      {[]() -> Result<CommandAnswer> { throw std::runtime_error("boom"); }, {false, R"("command now_iso failed: boom")"}},
  };
  for (const auto& finish : finishers) {
    for (const auto& [step, expected] : cases) {
      std::promise<void> release;
      auto released = release.get_future().share();
      dispatcher_.registry().add<"now_iso">([released, finish, rest = step](const auto&, CommandContext& context) -> Result<CommandAnswer> {
        return finish(context, [released, rest] {
          released.wait();
          return rest();
        });
      });
      auto answers = std::make_shared<std::vector<Answer>>();
      auto mutex = std::make_shared<std::mutex>();
      std::promise<void> answered;
      EXPECT_TRUE(dispatcher_.dispatch({"now_iso", "{}", [&answered, answers, mutex](bool ok, std::string text) {
                                          std::lock_guard lock(*mutex);
                                          answers->push_back({ok, std::move(text)});
                                          if (answers->size() == 1) answered.set_value();
                                        }}));
      {
        std::lock_guard lock(*mutex);
        EXPECT_TRUE(answers->empty());
      }
      release.set_value();
      answered.get_future().wait();
      std::lock_guard lock(*mutex);
      ASSERT_EQ(answers->size(), 1u);
      EXPECT_EQ((*answers)[0].ok, expected.ok);
      EXPECT_EQ((*answers)[0].text, expected.text);
    }
  }
}

TEST_F(DispatcherTest, AsynchronousArgumentsAreReadInTheTask) {
  const auto answer = call("ping_host", R"({"host":"h","port":"22"})");
  EXPECT_EQ(answer.text, json::to_compact(std::string(
                             "invalid args `port` for command `ping_host`: invalid type: string \"22\", expected u16")));
}

// The home comes first, so that nothing is made before the environment points into it.
struct IsolatedHomeFirst {
  tessak::testing::IsolatedHome home;
};

// The real commands and role gate over the application-data workspace of an isolated home.
class DispatcherWorkspaceTest : public IsolatedHomeFirst, public DispatcherTest {
 protected:
  DispatcherWorkspaceTest() { register_all_commands(dispatcher_.registry()); }

  // A gated body that reports the role it is handed, changes the role on disk as another
  // installation sharing the folder could, then reports the role it is handed again.
  void add_role_reporting_body() {
    dispatcher_.registry().add<"delete_server">([this](const auto&, CommandContext& context) -> Result<json::Json> {
      const auto* before = TRY(context.workspace());
      tessak::testing::set_member_role(manifest(), "reader");
      const auto* after = TRY(context.workspace());
      return json::Json::array({role_json_name(before->role), before == after, role_json_name(after->role)});
    });
  }
  std::filesystem::path manifest() const { return home.app_data() / "tessak.workspace.json"; }
};

TEST_F(DispatcherWorkspaceTest, ABodyWorksOnTheWorkspaceItsGateChecked) {
  add_role_reporting_body();
  EXPECT_EQ(call("delete_server", R"({"id":"s"})").text, R"(["owner",true,"owner"])");
  // The next call sees the change.
  EXPECT_EQ(call("delete_server", R"({"id":"s"})").text, R"("workspace role Reader cannot edit inventory")");
  tessak::testing::set_member_role(manifest(), "operator");
  EXPECT_EQ(call("delete_server", R"({"id":"s"})").text, R"(["operator",true,"operator"])");
}

TEST_F(DispatcherWorkspaceTest, ACallThatNeedsNoWorkspaceNeitherOpensNorNeedsOne) {
  EXPECT_TRUE(call("now_iso", "{}").ok);
  EXPECT_FALSE(std::filesystem::exists(home.app_data()));

  // With no home there is no workspace to open: only the calls that need one fail, with the
  // opener's error.
  home.env().unset("HOME").unset("XDG_DATA_HOME");
  EXPECT_TRUE(call("now_iso", "{}").ok);
  const auto unopened = call("notebook_sync_status", "{}");
  EXPECT_FALSE(unopened.ok);
  add_role_reporting_body();
  EXPECT_EQ(call("delete_server", R"({"id":"s"})").text, unopened.text);
}

}  // namespace
}  // namespace tessak
