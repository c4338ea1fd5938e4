// tessak-label: threaded

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "common/unique_fd.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "terminal/terminal_test_support.hpp"

namespace tessak {
namespace {

using testing::TempDir;
using testing::TesthostProcess;

// The fake programs' folder comes first on the search path.
std::vector<std::string> terminal_environment(const TempDir& dir) {
  // Starts from the isolated environment that the other command tests use and adds fixed shell
  // settings. The test's bin folder goes first on PATH, so scripts a test writes to bin/ssh or
  // bin/kubectl are found before any installed program. If PATH is unset, /usr/bin:/bin is used so
  // the shell still finds stty, head and od.
  auto env = testing::isolated_environment(dir);
  const char* path = ::getenv("PATH");
  env.push_back("SHELL=/bin/sh");
  env.push_back("PS1=$ ");
  env.push_back("PATH=" + (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
  return env;
}

// Every test talks to one test host process and keeps opened_ as a count of openings per session
// id. Tests that start a session by a command other than open (ssh_connect, kube_open) raise that
// count themselves, so the destructor waits for their sessions too.
class TerminalCommands : public ::testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so host_ still answers here. Every
  // id is closed before any wait starts. Each id then needs as many exit events as it was opened,
  // since a reopened id ends its earlier session with an exit of its own.
  ~TerminalCommands() override {
    // Sessions end with their commands, not with the host; close what a test left open and
    // wait for every session ever opened to have sent its one exit.
    for (const auto& [id, count] : opened_) host_.call("pty_close", R"({"sessionId":")" + id + R"("})");
    for (const auto& [id, count] : opened_) EXPECT_TRUE(wait_exits(id, count)) << id;
  }

  // The id is counted before the call is sent. cols and rows go as JSON numbers with no check
  // here, so 0 reaches the host unchanged; the first test shows that 0 by 0 yields a 1 by 1
  // terminal.
  TesthostProcess::Reply open(const std::string& id, int cols, int rows) {
    ++opened_[id];
    return host_.call("open_local", R"({"sessionId":")" + id + R"(","cols":)" + std::to_string(cols) +
                                        R"(,"rows":)" + std::to_string(rows) + "}");
  }

  // Waits until the joined output of `id` contains `text`.
  bool wait_output(const std::string& id, const std::string& text) {
    // Output can arrive split over several events, so this session's chunks are joined and
    // searched as a whole: "A2" in one event and "A" in the next still match "A2A". Events of
    // other sessions are not joined.
    std::string joined;
    return host_
        .wait_event("pty://output",
                    [&](const nlohmann::ordered_json& payload) {
                      if (payload["sessionId"] != id) return false;
                      joined += payload["data"].get<std::string>();
                      return joined.find(text) != std::string::npos;
                    })
        .has_value();
  }
  std::size_t exits(const std::string& id) {
    std::size_t count = 0;
    for (const auto& payload : host_.events_named("pty://exit")) count += payload["sessionId"] == id ? 1 : 0;
    return count;
  }
  // seen grows only on exits of id, so with count 2 the wait ends at that id's second exit,
  // whatever exits of other ids come between.
  bool wait_exits(const std::string& id, std::size_t count) {
    std::size_t seen = 0;
    return host_
        .wait_event("pty://exit", [&](const nlohmann::ordered_json& payload) { return payload["sessionId"] == id && ++seen >= count; })
        .has_value();
  }
  // data_json is spliced in as it stands and must already be a JSON value, usually a quoted string
  // with its escapes. id is spliced without escaping, so it may hold no quote.
  TesthostProcess::Reply write(const std::string& id, const std::string& data_json) {
    return host_.call("pty_write", R"({"sessionId":")" + id + R"(","data":)" + data_json + "}");
  }

  // Declaration order is construction order: dir_ exists before host_ is built from its
  // environment, and host_ is destroyed before dir_.
  TempDir dir_;
  TesthostProcess host_{terminal_environment(dir_)};
  std::map<std::string, std::size_t> opened_;
};

TEST_F(TerminalCommands, LocalSessionOpensWritesResizesAndClosesWithOneExit) {
  // Zero columns and rows are accepted. The reply's tail is compared as raw text, so the value
  // must be exactly null.
  const auto opened = open("t1", 0, 0);
  ASSERT_TRUE(opened.ok) << opened.raw;
  EXPECT_EQ(opened.raw.substr(opened.raw.find("\"ok\"")), R"("ok":true,"value":null})");

  // The quotes split "<<" from "$(stty size)" and ">>", so the echoed command line never contains
  // "<<1 1>>" and only the shell's output can match. stty size prints rows before columns.
  ASSERT_TRUE(write("t1", R"("echo \"<<$(stty size)\"'>>'\n")").ok);
  EXPECT_TRUE(wait_output("t1", "<<1 1>>"));
  ASSERT_TRUE(host_.call("pty_resize", R"({"sessionId":"t1","cols":132,"rows":43})").ok);
  ASSERT_TRUE(write("t1", R"("echo \"[[$(stty size)|$((6*7))\"']]'\n")").ok);
  // After the resize to 132 columns and 43 rows, stty prints "43 132". $((6*7)) shows the line was
  // run rather than only echoed.
  EXPECT_TRUE(wait_output("t1", "[[43 132|42]]"));

  const auto closed = host_.call("pty_close", R"({"sessionId":"t1"})");
  EXPECT_EQ(closed.raw.substr(closed.raw.find("\"ok\"")), R"("ok":true,"value":null})");
  // Closing answers null, then exactly one exit follows, whose payload holds only the session id.
  ASSERT_TRUE(wait_exits("t1", 1));
  EXPECT_EQ(host_.events_named("pty://exit").back().dump(), R"({"sessionId":"t1"})");
  EXPECT_EQ(exits("t1"), 1u);
}

TEST_F(TerminalCommands, UnknownSessionsAndBadArguments) {
  // Writing to an unknown id is an error, while resizing or closing one answers ok.
  EXPECT_EQ(write("nope", R"("ls\n")").error(), "not found: session nope");
  EXPECT_TRUE(host_.call("pty_resize", R"({"sessionId":"nope","cols":1,"rows":1})").ok);
  EXPECT_TRUE(host_.call("pty_close", R"({"sessionId":"nope"})").ok);
  // 70000 is past 65535, the largest u16, so argument parsing refuses it before any session is
  // made.
  EXPECT_EQ(host_.call("open_local", R"({"sessionId":"x","cols":70000,"rows":1})").error(),
            "invalid args `cols` for command `open_local`: invalid value: integer `70000`, expected u16");
  EXPECT_EQ(host_.call("pty_write", R"({"sessionId":"x"})").error(),
            "invalid args `data` for command `pty_write`: command pty_write missing required key data");
}

TEST_F(TerminalCommands, ReopeningAnIdKeepsTheNewSessionWritable) {
  ASSERT_TRUE(open("r", 80, 24).ok);
  // Each command prints an arithmetic result between markers, so the echoed input, which holds
  // only the expression, cannot satisfy the wait.
  ASSERT_TRUE(write("r", R"("echo A$((1+1))A\n")").ok);
  ASSERT_TRUE(wait_output("r", "A2A"));
  // Opening "r" again ends the first session with one exit. The new one still takes input, and the
  // exit count staying at 1 shows it has not ended. opened_["r"] is now 2, so the destructor waits
  // for a second exit after closing it.
  ASSERT_TRUE(open("r", 80, 24).ok);
  ASSERT_TRUE(wait_exits("r", 1));
  ASSERT_TRUE(write("r", R"("echo B$((2+3))B\n")").ok);
  EXPECT_TRUE(wait_output("r", "B5B"));
  EXPECT_EQ(exits("r"), 1u);
}

TEST_F(TerminalCommands, InputKeepsNulBytes) {
  // `open` registers the id for closing; the child is a plain shell reading raw bytes.
  ASSERT_TRUE(open("nul", 80, 24).ok);
  // Raw mode without echo hands the next bytes to head unchanged. head takes exactly three, and od
  // prints them as hex before the terminal is set back.
  ASSERT_TRUE(write("nul", R"("stty raw -echo; head -c 3 | od -An -tx1; stty sane\n")").ok);
  ASSERT_TRUE(write("nul", R"("a\u0000b")").ok);
  EXPECT_TRUE(wait_output("nul", "61 00 62"));
}

TEST_F(TerminalCommands, PingHostAnswersWhetherALoopbackPortListens) {
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The zeroed address leaves the port at 0, so bind takes a free loopback port, which getsockname
  // then reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener.get(), 4), 0);
  ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  const auto port = std::to_string(ntohs(address.sin_port));

  const auto online = host_.call("ping_host", R"({"host":"127.0.0.1","port":)" + port + "}");
  ASSERT_TRUE(online.ok) << online.raw;
  EXPECT_TRUE(online.value["online"].get<bool>());
  // A listening port answers online, with latencyMs as an unsigned number.
  EXPECT_TRUE(online.value["latencyMs"].is_number_unsigned()) << online.raw;

  // Closing the listener leaves the port with nothing listening, so the next probe answers online
  // false with no latency field at all.
  listener.reset();
  const auto offline = host_.call("ping_host", R"({"host":"127.0.0.1","port":)" + port + "}");
  EXPECT_EQ(offline.value.dump(), R"({"online":false})");
  EXPECT_EQ(host_.call("ping_host", R"({"host":"127.0.0.1","port":70000})").error(),
            "invalid args `port` for command `ping_host`: invalid value: integer `70000`, expected u16");
}

TEST_F(TerminalCommands, SshConnectRunsTheFixedArgumentListAndRecordsTheUse) {
  const auto log = dir_ / "ssh.log";
  // The fake ssh records its arguments to the log, prints a line and ends, so the session it runs
  // in exits by itself.
  testing::write_script(dir_, "bin/ssh", testing::recording_script(log, "echo fake-ssh\n"));
  ASSERT_TRUE(host_.call("save_server",
                         R"({"server":{"id":"s1","name":"web","environment":"production","host":"web.internal",)"
                         R"("port":2200,"username":"-oProxyCommand=x","authType":"ssh_key","keyPath":"~/.ssh/k",)"
                         R"("credentialSecretId":null,"tags":[],"links":[],"linkedSecretIds":["x"],"createdAt":"t"}})")
                  .ok);

  // ssh_connect starts a session without open, so the id is counted here for the destructor.
  ++opened_["ssh"];
  const auto connected = host_.call("ssh_connect", R"({"serverId":"s1","sessionId":"ssh","cols":80,"rows":24})");
  ASSERT_TRUE(connected.ok) << connected.raw;
  EXPECT_EQ(connected.value, nullptr);
  ASSERT_TRUE(wait_exits("ssh", 1));
  const auto calls = testing::read_recorded_calls(log);
  ASSERT_EQ(calls.size(), 1u);
  // "--" comes before user@host, so the username beginning with -o reaches ssh as part of the
  // destination rather than as an option. The key path's ~ is taken as the home folder under dir_,
  // and the port follows -p.
  EXPECT_EQ(calls[0], (std::vector<std::string>{"-p", "2200", "-o", "ServerAliveInterval=30", "-o",
                                                "StrictHostKeyChecking=accept-new", "-i",
                                                (dir_ / "home/.ssh/k").string(), "--", "-oProxyCommand=x@web.internal",
                                                "KUBECONFIG="}));

  const auto servers = host_.call("list_servers");
  ASSERT_TRUE(servers.ok) << servers.raw;
  // The connection sets lastUsedAt on the saved server and records one activity naming the server
  // by name and id.
  EXPECT_TRUE(servers.value[0]["lastUsedAt"].is_string()) << servers.raw;
  const auto activity = host_.call("list_activity");
  ASSERT_TRUE(activity.ok) << activity.raw;
  ASSERT_EQ(activity.value.size(), 1u) << activity.raw;
  EXPECT_EQ(activity.value[0]["kind"], "ssh");
  EXPECT_EQ(activity.value[0]["target"], "web");
  EXPECT_EQ(activity.value[0]["refId"], "s1");

  EXPECT_EQ(host_.call("ssh_connect", R"({"serverId":"nope","sessionId":"x","cols":80,"rows":24})").error(),
            "not found: server nope");
}

TEST_F(TerminalCommands, KubeOpenPassesHostileValuesToKubectlAlone) {
  const auto log = dir_ / "kubectl.log";
  testing::write_script(dir_, "bin/kubectl", testing::recording_script(log));
  // The context closes a single quote and the namespace holds a command substitution. If any shell
  // ran either value as code, the file pwned would appear.
  const auto pwned = (dir_ / "pwned").string();
  const std::string context = "c'; touch " + pwned + "; '";
  const std::string namespace_name = "$(touch " + pwned + ")";
  nlohmann::ordered_json cluster = {{"id", "k1"},           {"name", "prod"},  {"context", context},
                                    {"namespace", namespace_name}, {"kubeconfigPath", "/kc"},
                                    {"distribution", "k3s"}, {"autoDiscovered", false}, {"tags", nlohmann::json::array()},
                                    {"links", nlohmann::json::array()}, {"createdAt", "t"}};
  ASSERT_TRUE(host_.call("save_cluster", nlohmann::ordered_json{{"cluster", cluster}}.dump()).ok);

  // kube_open starts its session without open, so the id is counted here.
  ++opened_["kube"];
  const auto opened = host_.call("kube_open", R"({"clusterId":"k1","sessionId":"kube","cols":80,"rows":24})");
  ASSERT_TRUE(opened.ok) << opened.raw;
  EXPECT_EQ(opened.value, nullptr);
  // The namespace step runs in the session's shell, so the log is read only once that shell has
  // answered. Both calls must then hold the values unchanged, each as a single argument.
  ASSERT_TRUE(write("kube", R"("echo K$((6*7))K\n")").ok);
  ASSERT_TRUE(wait_output("kube", "K42K"));
  const auto calls = testing::read_recorded_calls(log);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"config", "use-context", context, "KUBECONFIG=/kc"}));
  EXPECT_EQ(calls[1], (std::vector<std::string>{"config", "set-context", "--current", "--namespace=" + namespace_name,
                                                "KUBECONFIG=/kc"}));
  EXPECT_FALSE(std::filesystem::exists(pwned));
  EXPECT_EQ(host_.call("list_activity").value[0]["kind"], "kubernetes");

  EXPECT_EQ(host_.call("kube_open", R"({"clusterId":"nope","sessionId":"x","cols":80,"rows":24})").error(),
            "not found: cluster nope");
}

// kubectl refusing the switch: the shell still opens, and the answer says the switch failed.
TEST_F(TerminalCommands, KubeOpenAnswersAFailedContextSwitch) {
  const auto log = dir_ / "kubectl.log";
  // This kubectl prints an error and exits 1 on every call, so the context switch fails.
  testing::write_script(dir_, "bin/kubectl",
                        testing::recording_script(log, "echo 'error: no context exists with the name: \"gone\"' >&2; exit 1\n"));
  nlohmann::ordered_json cluster = {{"id", "k1"},       {"name", "prod"},      {"context", "gone"},
                                    {"namespace", "ns"}, {"kubeconfigPath", "/kc"}, {"distribution", "k3s"},
                                    {"autoDiscovered", false}, {"tags", nlohmann::json::array()},
                                    {"links", nlohmann::json::array()}, {"createdAt", "t"}};
  ASSERT_TRUE(host_.call("save_cluster", nlohmann::ordered_json{{"cluster", cluster}}.dump()).ok);

  ++opened_["kube"];
  const auto opened = host_.call("kube_open", R"({"clusterId":"k1","sessionId":"kube","cols":80,"rows":24})");
  ASSERT_TRUE(opened.ok) << opened.raw;
  // The opening still succeeds; its value names the failed command and its status instead of being
  // null.
  EXPECT_EQ(opened.value.dump(), R"({"contextError":"kubectl config use-context exited with status 1"})");
  ASSERT_TRUE(write("kube", R"("echo K$((6*7))K\n")").ok);
  ASSERT_TRUE(wait_output("kube", "K42K"));
  // Only the switch ran: the namespace was not set on whichever context is current.
  EXPECT_EQ(testing::read_recorded_calls(log).size(), 1u);
}

// A kubectl whose switch to the context "ctx" lasts until the test lets it go, then exits with the
// status the test gives: the window's case of a kubeconfig on a slow share or a wrapper script.
// Other contexts switch at once. A switch that works writes the context into the kubeconfig, as
// kubectl does, so the file tells which switch came last.
class KubeOpenWhileKubectlWaits : public TerminalCommands {
 protected:
  // The script's first line lets every call except use-context exit 0 at once ($1 is "config").
  // For "ctx" it polls every 20 ms for the release file and exits with the status read from it.
  // Only a zero status writes the context, without a newline, into KUBECONFIG or else
  // $HOME/.kube/config.
  KubeOpenWhileKubectlWaits() {
    const std::string release = release_.string();
    testing::write_script(dir_, "bin/kubectl",
                          testing::recording_script(log_, "[ \"$2\" = use-context ] || exit 0\n"
                                                          "status=0\n"
                                                          "if [ \"$3\" = ctx ]; then\n"
                                                          "  while [ ! -e '" + release + "' ]; do sleep 0.02; done\n"
                                                          "  status=$(cat '" + release + "')\n"
                                                          "fi\n"
                                                          "[ \"$status\" != 0 ] || "
                                                          "printf '%s' \"$3\" > \"${KUBECONFIG:-$HOME/.kube/config}\"\n"
                                                          "exit \"$status\"\n"));
    // The default kubeconfig's folder must exist for the script's write to succeed when a
    // cluster's path leads there.
    std::filesystem::create_directories(dir_ / "home/.kube");
    save_clusters(kubeconfig_.string(), kubeconfig_.string());
  }

  // Two clusters of one kubeconfig, each naming it as given: "k1" switches to "ctx", "k2" to
  // "other".
  void save_clusters(const std::string& first_path, const std::string& second_path) {
    // k1 and k2 may spell the kubeconfig path differently. The turn-taking test gives them
    // spellings that resolve to one file.
    for (const auto& [id, context, path] : {std::tuple{"k1", "ctx", first_path}, std::tuple{"k2", "other", second_path}}) {
      nlohmann::ordered_json cluster = {{"id", id},       {"name", id},          {"context", context},
                                        {"namespace", "ns"}, {"kubeconfigPath", path}, {"distribution", "k3s"},
                                        {"autoDiscovered", false}, {"tags", nlohmann::json::array()},
                                        {"links", nlohmann::json::array()}, {"createdAt", "t"}};
      EXPECT_TRUE(host_.call("save_cluster", nlohmann::ordered_json{{"cluster", cluster}}.dump()).ok);
    }
  }

  // send returns the request's id without waiting, so openings can queue while the test goes on.
  long send_open(const std::string& cluster_id, const std::string& id) {
    return host_.send("kube_open",
                      R"({"clusterId":")" + cluster_id + R"(","sessionId":")" + id + R"(","cols":80,"rows":24})");
  }
  // Sends kube_open for "k1" and waits until kubectl runs; the reply is awaited by the id returned.
  long start_switch(const std::string& id) {
    // Removing the log and the release file makes each round start with no recorded calls and a
    // kubectl that blocks again on "ctx".
    std::filesystem::remove(log_);
    std::filesystem::remove(release_);
    const long sent = send_open("k1", id);
    // Polls every 5 ms until kubectl has recorded its call, giving up after kStuckAfter. Exactly
    // one recorded call means the switch is running and blocked.
    const auto deadline = std::chrono::steady_clock::now() + TesthostProcess::kStuckAfter;
    while (testing::read_recorded_calls(log_).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(testing::read_recorded_calls(log_).size(), 1u);
    return sent;
  }
  // Whole at once: kubectl must never read a status half written.
  void end_switch(int status) {
    // The status is written to release.new and renamed into place, so the file the script polls
    // for appears with its whole content.
    const auto written = dir_ / "release.new";
    std::ofstream(written) << status;
    std::filesystem::rename(written, release_);
  }
  bool answered(long id) {
    // reply_order holds the ids of the replies received so far; an id missing from it has had no
    // answer.
    const auto order = host_.reply_order();
    return std::ranges::find(order, id) != order.end();
  }
  // The kubectl subcommand and its first argument, for each call in the order they ran.
  std::vector<std::pair<std::string, std::string>> kubectl_steps() {
    std::vector<std::pair<std::string, std::string>> steps;
    // Index 0 of each recorded call is "config", so use-context ctx gives (use-context, ctx) and
    // the namespace step gives (set-context, --current). at() throws on a call with fewer than
    // three arguments.
    for (const auto& call : testing::read_recorded_calls(log_)) steps.emplace_back(call.at(1), call.at(2));
    return steps;
  }
  std::string current_context(const std::filesystem::path& kubeconfig) {
    // The whole file is read. Since the script writes with printf '%s', the result equals the
    // context name with no newline, for example "other".
    std::ifstream in(kubeconfig);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path log_ = dir_ / "kubectl.log";
  std::filesystem::path release_ = dir_ / "release";
  std::filesystem::path kubeconfig_ = dir_ / "kubeconfig";
};

TEST_F(KubeOpenWhileKubectlWaits, OtherCommandsAndPanesGoOnAndTheOpeningThenAnswersItsOutcome) {
  ASSERT_TRUE(open("local", 80, 24).ok);
  // Status 0 makes the opening answer null, and status 1 makes it answer the contextError; a shell
  // opens in both cases.
  const std::pair<int, nlohmann::ordered_json> outcomes[] = {
      {0, nullptr}, {1, {{"contextError", "kubectl config use-context exited with status 1"}}}};
  for (const auto& [status, expected] : outcomes) {
    const long opening = start_switch("kube");
    // A plain command is answered while the opening still waits on kubectl.
    EXPECT_TRUE(host_.call("now_iso").ok);
    // Keys for another pane reach its shell while kubectl still runs.
    ASSERT_TRUE(write("local", R"("echo L$((3*4))L\n")").ok);
    ASSERT_TRUE(wait_output("local", "L12L"));
    // The opening is checked as unanswered only after the other pane's output came back, so it
    // stayed pending across both.
    EXPECT_FALSE(answered(opening)) << status;

    end_switch(status);
    // The shell starts once kubectl ends, so the id is counted before waiting. The second round
    // reopens "kube", which ends the first round's shell, and the count of 2 lets the destructor
    // wait for both exits.
    ++opened_["kube"];
    const auto opened = host_.wait_reply(opening);
    ASSERT_TRUE(opened.ok) << opened.raw;
    EXPECT_EQ(opened.value, expected);
    ASSERT_TRUE(write("kube", R"("echo K$((6*7))K\n")").ok);
    ASSERT_TRUE(wait_output("kube", "K42K"));
    // The newest activity entry is this kubernetes opening.
    EXPECT_EQ(host_.call("list_activity").value[0]["kind"], "kubernetes");
  }
}

// What can happen to the id while kubectl runs: the shell never starts under it, and the
// opening says so.
TEST_F(KubeOpenWhileKubectlWaits, AnIdClosedReplacedOrSweptAwayMeanwhileGetsNoShell) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::function<void()> then;
  };
  // An id with no session and no exit event means no shell ever started under it.
  const auto no_session_under = [&](const std::string& id) {
    EXPECT_EQ(write(id, R"("ls\n")").error(), "not found: session " + id);
    EXPECT_EQ(exits(id), 0u);
  };
  // Each case acts on the id while kubectl waits: it closes the id, opens a plain local session
  // under it, or makes another workspace current.
  const Case cases[] = {
      {"closed", [&] { EXPECT_TRUE(host_.call("pty_close", R"({"sessionId":"closed"})").ok); },
       [&] { no_session_under("closed"); }},
      {"replaced", [&] { EXPECT_TRUE(open("replaced", 80, 24).ok); },
       [&] {
         ASSERT_TRUE(write("replaced", R"("echo R$((5*5))R\n")").ok);
         EXPECT_TRUE(wait_output("replaced", "R25R"));
         // The local session opened meanwhile keeps the id and is not ended by the refused
         // opening: it runs commands and has no exit.
         EXPECT_EQ(exits("replaced"), 0u);
       }},
      // Last: the cluster stays behind in the workspace that was current.
      {"swept", [&] {
         const auto created = host_.call(
             "workspace_create", nlohmann::ordered_json{{"name", "Other"}, {"rootPath", (dir_ / "other").string()}}.dump());
         EXPECT_TRUE(created.ok) << created.raw;
       },
       [&] {
         no_session_under("swept");
         // Nor is the opening recorded in the workspace that is current now.
         EXPECT_EQ(host_.call("list_activity").value, nlohmann::ordered_json::array());
       }},
  };
  for (const auto& c : cases) {
    // The case's name is also the session id, so each round uses a fresh id, and start_switch
    // empties the log.
    const long opening = start_switch(c.what);
    c.meanwhile();
    // kubectl is released with status 0 only after the case's action, so the switch itself
    // succeeds and only the action stops the shell.
    end_switch(0);
    const auto opened = host_.wait_reply(opening);
    // All three actions meet the same refusal.
    EXPECT_EQ(opened.error(), std::string("terminal error: session ") + c.what + " was closed before it started");
    c.then();
    // The shell's own kubectl step (the namespace) never ran.
    EXPECT_EQ(testing::read_recorded_calls(log_).size(), 1u) << c.what;
  }
}

// Two tabs of one kubeconfig: the second one's switch waits for the first one's, even when the
// first tab was closed during it, and however each cluster names the file, so the kubeconfig
// ends in the context of the tab opened last.
TEST_F(KubeOpenWhileKubectlWaits, SwitchesOfOneKubeconfigTakeTurnsAndTheLastOpenedStays) {
  using Steps = std::vector<std::pair<std::string, std::string>>;
  // Each step is the pair that kubectl_steps makes: the subcommand and its first argument.
  const std::pair<std::string, std::string> switch_to_ctx{"use-context", "ctx"}, switch_to_other{"use-context", "other"};
  const std::pair<std::string, std::string> namespace_step{"set-context", "--current"};
  const Steps both_steps{switch_to_ctx, namespace_step, switch_to_other, namespace_step};
  struct Case {
    std::string what;
    bool close_first;
    Steps steps;
    std::string first_path, second_path;
    std::filesystem::path file;
  };
  const std::string named = kubeconfig_.string();
  // In "closed", the first tab's namespace step is missing because its shell never starts. In
  // "default" and "relative", the two clusters spell the path differently, yet the switches still
  // take turns because both spellings name one file.
  const Case cases[] = {
      {"both", false, both_steps, named, named, kubeconfig_},
      {"closed", true, {switch_to_ctx, switch_to_other, namespace_step}, named, named, kubeconfig_},
      // A blank path is kubectl's default file; a relative one lies in the session's working
      // folder, the home folder.
      {"default", false, both_steps, "", "~/.kube/config", dir_ / "home/.kube/config"},
      {"relative", false, both_steps, "kc", "~/./kc", dir_ / "home/kc"},
  };
  for (const auto& c : cases) {
    // Gives k1 and k2 this case's kubeconfig paths before the round.
    save_clusters(c.first_path, c.second_path);
    const std::string first = c.what + "-a", second = c.what + "-b";
    const long a = start_switch(first);
    if (c.close_first) {
      EXPECT_TRUE(host_.call("pty_close", R"({"sessionId":")" + first + R"("})").ok);
    }
    // The second opening targets k2, whose switch to "other" never blocks, so only waiting for the
    // first switch can hold it back.
    const long b = send_open("k2", second);
    // Commands that do not hand their answer on run in arrival order: this one's answer means the
    // second opening is in line, and it waits rather than running beside the first.
    EXPECT_TRUE(host_.call("now_iso").ok);
    // There is still one recorded call: the second switch has not run, although nothing in the
    // script would stop it.
    EXPECT_EQ(testing::read_recorded_calls(log_).size(), 1u) << c.what;

    end_switch(0);
    // A first tab closed during its switch gets no shell, so only the open tabs are counted for
    // the destructor.
    if (!c.close_first) ++opened_[first];
    ++opened_[second];
    const auto a_reply = host_.wait_reply(a);
    if (c.close_first) {
      EXPECT_EQ(a_reply.error(), "terminal error: session " + first + " was closed before it started");
    } else {
      EXPECT_TRUE(a_reply.ok && a_reply.value.is_null()) << a_reply.raw;
    }
    const auto b_reply = host_.wait_reply(b);
    EXPECT_TRUE(b_reply.ok && b_reply.value.is_null()) << b_reply.raw;
    // The first switch writes "ctx" after its release, and the second writes "other" after that;
    // the file ending in "other" shows they ran in that order.
    EXPECT_EQ(current_context(c.file), "other") << c.what;
    EXPECT_EQ(kubectl_steps(), c.steps) << c.what;
    ASSERT_TRUE(write(second, R"("echo B$((4*4))B\n")").ok);
    ASSERT_TRUE(wait_output(second, "B16B"));
  }
}

// However many openings wait behind a hung kubectl, the work of other commands still gets a
// thread; an opening whose tab is closed before its turn never runs kubectl at all.
TEST_F(KubeOpenWhileKubectlWaits, OpeningsBehindAHungKubectlLeaveOtherWorkAloneAndClosedOnesNeverRun) {
  // The first opening blocks kubectl on "ctx", the next 31 queue for k1 behind it, and the last
  // queues for k2; all of them share kubeconfig_.
  constexpr int kOpenings = 33;
  const auto id = [](int i) { return "q" + std::to_string(i); };
  std::vector<long> openings{start_switch(id(0))};
  for (int i = 1; i < kOpenings; ++i) openings.push_back(send_open(i == kOpenings - 1 ? "k2" : "k1", id(i)));

  // The host probe waits for its connection on the blocking pool.
  testing::LoopbackServer peer;
  ASSERT_TRUE(peer.start());
  // The probe is answered while every opening is still pending, so the waiting openings leave room
  // for it.
  const auto probed = host_.call("ping_host", R"({"host":"127.0.0.1","port":)" + std::to_string(peer.port()) + "}");
  ASSERT_TRUE(probed.ok) << probed.raw;
  EXPECT_TRUE(probed.value["online"].get<bool>());
  for (const long opening : openings) EXPECT_FALSE(answered(opening));

  // Closes every tab between the first and the last before releasing kubectl, so those 31 have no
  // tab when their turn comes.
  for (int i = 1; i < kOpenings - 1; ++i) {
    EXPECT_TRUE(host_.call("pty_close", R"({"sessionId":")" + id(i) + R"("})").ok);
  }
  end_switch(0);
  // Only q0 and q32 get shells and are counted; every closed one answers that it was closed before
  // it started.
  for (int i = 0; i < kOpenings; ++i) {
    const auto opened = host_.wait_reply(openings[i]);
    if (i == 0 || i == kOpenings - 1) {
      ++opened_[id(i)];
      EXPECT_TRUE(opened.ok && opened.value.is_null()) << opened.raw;
    } else {
      EXPECT_EQ(opened.error(), "terminal error: session " + id(i) + " was closed before it started");
    }
  }
  using Steps = std::vector<std::pair<std::string, std::string>>;
  // Only two switches ran in all: the closed k1 openings never called kubectl, and the file ends
  // in the last opening's context.
  EXPECT_EQ(kubectl_steps(), (Steps{{"use-context", "ctx"}, {"set-context", "--current"},
                                    {"use-context", "other"}, {"set-context", "--current"}}));
  EXPECT_EQ(current_context(kubeconfig_), "other");
}

// Creating another workspace makes it current. Both sessions, the idle one and the one that ran a
// command, then end with one exit each, and their ids are gone.
TEST_F(TerminalCommands, MakingAnotherWorkspaceCurrentEndsEverySession) {
  ASSERT_TRUE(open("w1", 80, 24).ok);
  ASSERT_TRUE(open("w2", 80, 24).ok);
  ASSERT_TRUE(write("w2", R"("echo W$((2*3))W\n")").ok);
  ASSERT_TRUE(wait_output("w2", "W6W"));

  const auto created = host_.call("workspace_create",
                                  nlohmann::ordered_json{{"name", "Other"}, {"rootPath", (dir_ / "other").string()}}.dump());
  ASSERT_TRUE(created.ok) << created.raw;
  EXPECT_TRUE(wait_exits("w1", 1));
  EXPECT_TRUE(wait_exits("w2", 1));
  // After the exit, pty_write no longer knows the id.
  EXPECT_EQ(write("w1", R"("ls\n")").error(), "not found: session w1");
}

}  // namespace
}  // namespace tessak
