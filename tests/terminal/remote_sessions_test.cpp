// tessak-label: threaded

#include <filesystem>

#include "infrastructure/activity/activity_log.hpp"
#include "infrastructure/inventory/inventory.hpp"
#include "terminal/terminal_fixture.hpp"

namespace tessak {
namespace {

using testing::CollectingEventSink;
using testing::read_recorded_calls;
using testing::recording_script;

// Builds a saved-server row with port 2222, which every expected ssh argument list checks as "-p"
// "2222". Its name is "server <id>", the text the activity test expects as the target. key_path
// stays optional so that an absent key and an empty key can be told apart.
Server server(std::string id, std::string host, std::string username, std::string auth_type,
              std::optional<std::string> key_path) {
  Server s;
  s.id = std::move(id);
  s.name = "server " + s.id;
  s.environment = "production";
  s.host = std::move(host);
  s.port = 2222;
  s.username = std::move(username);
  s.auth_type = std::move(auth_type);
  // Password cases pass a key path too, and the expected argument lists show it is then left out.
  s.key_path = std::move(key_path);
  // Never handed to the child.
  s.linked_secret_ids = {"sec-1"};
  s.created_at = "2024-01-01T00:00:00+00:00";
  return s;
}

// Builds a cluster row named "cluster <id>", the target the kube activity test expects. The
// kubeconfig is stored exactly as spelled, so the key and expansion tests see the raw text.
Cluster cluster(std::string id, std::string context, std::string namespace_name, std::string kubeconfig) {
  Cluster c;
  c.id = std::move(id);
  c.name = "cluster " + c.id;
  c.context = std::move(context);
  c.namespace_name = std::move(namespace_name);
  c.kubeconfig_path = std::move(kubeconfig);
  c.distribution = "k3s";
  c.created_at = "2024-01-01T00:00:00+00:00";
  return c;
}

// Each test saves rows into the fixture's database, then opens sessions that report to events_.
// The fake programs under home/bin append their argument lists to log_.
class TerminalRemoteSessions : public testing::TerminalFixture {
 protected:
  // Each save locks the database for that one call only, so the row is stored before a session
  // reads it.
  void save(const Server& s) { ASSERT_TRUE(save_server(*state_.db.lock(), s)); }
  void save(const Cluster& c) { ASSERT_TRUE(save_cluster(*state_.db.lock(), c)); }

  // Both parts of kube_open, one after the other as the command runs them.
  Result<std::optional<KubeContextFailure>> open_kube(const std::string& cluster_id, const std::string& session_id,
                                                      std::uint16_t cols, std::uint16_t rows) {
    // If the first part fails, TRY returns its error and the second part never runs. The result's
    // optional is empty when the context switch succeeded, and holds a KubeContextFailure when the
    // switch failed but the shell still opened.
    auto opening = TRY(start_kube_session(state_.db, state_.pty_sessions, cluster_id, session_id));
    return finish_kube_session(std::move(opening), state_.db, pty_events(events_), cols, rows);
  }

  // Removing this file before a case makes read_recorded_calls return only that case's calls.
  std::filesystem::path log_ = home_.path() / "calls.log";
};

TEST_F(TerminalRemoteSessions, SshRunsTheFixedArgumentListWithTheDestinationAfterTheEndOfOptions) {
  // The fake ssh records its arguments and then prints a marker. The test can then check both what
  // ran and that the child's output reached the session.
  testing::write_script(home_, "bin/ssh", recording_script(log_, "echo fake-ssh-done\n"));
  const std::string home = home_.path().string();
  // Builds the expected list: the fixed options, then any "-i key", then "--" and the destination.
  // The recorded list ends with the KUBECONFIG the child saw, which is empty for ssh (compare the
  // kube test, where it ends "KUBECONFIG=<home>/kc").
  auto with = [](std::vector<std::string> middle, std::string destination) {
    std::vector<std::string> args = {"-p", "2222", "-o", "ServerAliveInterval=30", "-o",
                                     "StrictHostKeyChecking=accept-new"};
    args.insert(args.end(), middle.begin(), middle.end());
    args.push_back("--");
    args.push_back(std::move(destination));
    args.push_back("KUBECONFIG=");
    return args;
  };
  struct Case {
    Server server;
    std::vector<std::string> argv;
  };
  // Password auth drops the key. Only a leading "~/" is expanded against home, so "~" and "" go to
  // -i as they are. Key auth with no key adds no -i, and an empty user still gives "@h". The
  // option-like user and the shell-laden host form one argument after "--".
  const Case cases[] = {
      {server("password", "db.example.test", "alice", "password", "/keys/id"), with({}, "alice@db.example.test")},
      {server("key-under-home", "h", "bob", "ssh_key", "~/.ssh/id_ed25519"),
       with({"-i", home + "/.ssh/id_ed25519"}, "bob@h")},
      {server("lone-tilde", "h", "bob", "ssh_key", "~"), with({"-i", "~"}, "bob@h")},
      {server("empty-key-path", "h", "bob", "ssh_key", ""), with({"-i", ""}, "bob@h")},
      {server("key-auth-without-key", "h", "bob", "ssh_key", std::nullopt), with({}, "bob@h")},
      {server("empty-user", "h", "", "password", std::nullopt), with({}, "@h")},
      {server("option-like-user", "h; touch pwned", "-oProxyCommand=touch pwned", "password", std::nullopt),
       with({}, "-oProxyCommand=touch pwned@h; touch pwned")},
  };
  // Each case gets its own session id and an emptied log, so exactly one recorded call belongs to
  // it.
  for (const auto& c : cases) {
    save(c.server);
    std::filesystem::remove(log_);
    const std::string id = "ssh " + c.server.id;
    // A size of 0x0 is accepted here; the local-shell test shows a zero size opens as 1x1.
    ASSERT_TRUE(connect_ssh_session(state_.db, state_.pty_sessions, pty_events(events_), c.server.id, id, 0, 0))
        << c.server.id;
    // The fake ssh exits right after printing, so its one exit event means its output and log
    // record are complete.
    ASSERT_TRUE(events_->wait_for_exits(id, 1)) << c.server.id;
    EXPECT_NE(CollectingEventSink::output_of(events_->events(), id).find("fake-ssh-done"), std::string::npos);
    const auto calls = read_recorded_calls(log_);
    ASSERT_EQ(calls.size(), 1u) << c.server.id;
    EXPECT_EQ(calls[0], c.argv) << c.server.id;
  }
  // A "pwned" file would only exist if the host or user had been run through a shell.
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "pwned"));
}

// One successful ssh connection marks only its own server as used and writes one activity row.
TEST_F(TerminalRemoteSessions, SshRecordsTheLastUseAndTheActivity) {
  testing::write_script(home_, "bin/ssh", recording_script(log_));
  save(server("s1", "h", "u", "password", std::nullopt));
  save(server("s2", "h", "u", "password", std::nullopt));
  ASSERT_TRUE(connect_ssh_session(state_.db, state_.pty_sessions, pty_events(events_), "s1", "a", 80, 24));
  ASSERT_TRUE(events_->wait_for_exits("a", 1));

  const auto servers = list_servers(*state_.db.lock());
  ASSERT_TRUE(servers);
  ASSERT_EQ(servers->size(), 2u);
  // The test expects s1 at index 0 with a timestamp ending in the UTC offset "+00:00", and s2
  // still without one.
  EXPECT_TRUE((*servers)[0].last_used_at && (*servers)[0].last_used_at->ends_with("+00:00"));
  EXPECT_FALSE((*servers)[1].last_used_at);
  const auto activity = list_activity(*state_.db.lock());
  ASSERT_TRUE(activity);
  // The activity row takes kind "ssh", the server's name as target and its id as ref_id.
  ASSERT_EQ(activity->size(), 1u);
  EXPECT_EQ((*activity)[0].kind, "ssh");
  EXPECT_EQ((*activity)[0].target, "server s1");
  EXPECT_EQ((*activity)[0].ref_id, "s1");
}

TEST_F(TerminalRemoteSessions, SshFailuresRecordNothing) {
  testing::write_script(home_, "bin/ssh", recording_script(log_));
  // Building the strings with an explicit length keeps the embedded NUL; "h\0evil" is 6 bytes,
  // while a plain literal would end at the NUL.
  save(server("nul-host", std::string("h\0evil", 6), "u", "password", std::nullopt));
  save(server("nul-user", "h", std::string("u\0-oEvil", 8), "password", std::nullopt));
  save(server("nul-key", "h", "u", "ssh_key", std::string("/k\0ey", 5)));
  // Every NUL case is refused before ssh starts, which is why the log file is never created.
  for (const auto* id : {"nul-host", "nul-user", "nul-key"}) {
    const auto opened = connect_ssh_session(state_.db, state_.pty_sessions, pty_events(events_), id, "nul", 80, 24);
    ASSERT_FALSE(opened) << id;
    EXPECT_EQ(opened.error().text(), "terminal error: a value for the session contains a NUL byte") << id;
  }
  EXPECT_FALSE(std::filesystem::exists(log_));

  const auto unknown = connect_ssh_session(state_.db, state_.pty_sessions, pty_events(events_), "nope", "x", 80, 24);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "not found: server nope");

  // With PATH naming only a folder that does not exist, ssh cannot be found, and the error carries
  // the OS message and code 2.
  env_.set("PATH", (home_.path() / "empty").string());
  save(server("s", "h", "u", "password", std::nullopt));
  const auto missing = connect_ssh_session(state_.db, state_.pty_sessions, pty_events(events_), "s", "missing", 80, 24);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "terminal error: failed to start ssh: No such file or directory (os error 2)");

  // None of these failures leaves a session, a last-use time or an activity row.
  EXPECT_EQ(session_count(), 0u);
  const auto servers = list_servers(*state_.db.lock());
  ASSERT_TRUE(servers);
  for (const auto& s : *servers) EXPECT_FALSE(s.last_used_at) << s.id;
  EXPECT_TRUE(list_activity(*state_.db.lock())->empty());
}

// A program path with a space is kept whole as the program, and inside the -c line it is quoted
// into one word that is exec'd with -i.
TEST_F(TerminalRemoteSessions, KubeLineQuotesEveryValueAsOneShellWord) {
  const auto c = cluster("c", "prod's", "team's", "~/.kube/config");
  // KUBECONFIG comes out with the leading "~/" replaced by the home folder.
  const auto command = kube_session_command(c, "/bin/my shell");
  EXPECT_EQ(command.program, "/bin/my shell");
  EXPECT_EQ(command.arguments, (std::vector<std::string>{"-c", "exec '/bin/my shell' -i"}));
  ASSERT_EQ(command.environment.size(), 1u);
  EXPECT_EQ(command.environment[0].first, "KUBECONFIG");
  EXPECT_EQ(command.environment[0].second, home_.path().string() + "/.kube/config");

  // The switch and the namespace are argument lists, no shell line.
  const auto context = kube_context_command(c);
  EXPECT_EQ(context.program, "kubectl");
  EXPECT_EQ(context.arguments, (std::vector<std::string>{"config", "use-context", "prod's"}));
  EXPECT_EQ(context.environment, command.environment);
  const auto namespace_step = kube_namespace_command(c);
  EXPECT_EQ(namespace_step.program, "kubectl");
  EXPECT_EQ(namespace_step.arguments,
            (std::vector<std::string>{"config", "set-context", "--current", "--namespace=team's"}));
  EXPECT_EQ(namespace_step.environment, command.environment);
}

// Switches of one kubeconfig take turns by this key: spellings of one file that need no look-up
// share it, other files do not. A blank path is kubectl's default file, and a relative one lies
// in the session's working folder, the home folder.
TEST_F(TerminalRemoteSessions, OneKubeconfigHasOneKeyWhateverItsSpelling) {
  const std::string home = home_.path().string();
  // A "~/" prefix is expanded, "." and ".." are resolved, and repeated slashes are collapsed. A
  // blank path becomes home/.kube/config, and relative paths are joined to home. " " is a relative
  // file named by one space.
  const std::pair<const char*, std::string> cases[] = {
      {"~/.kube/config", home + "/.kube/config"},
      {"~/.kube/../.kube/./config", home + "/.kube/config"},
      {"", home + "/.kube/config"},
      {".kube/config", home + "/.kube/config"},
      {"./.kube//config", home + "/.kube/config"},
      {"//etc//kube/config", "/etc/kube/config"},
      {"/etc/kube/config", "/etc/kube/config"},
      {"/etc/kube/other", "/etc/kube/other"},
      {" ", home + "/ "},
  };
  // Each spelling gets its own cluster, so only the kubeconfig varies between cases.
  for (const auto& [spelling, key] : cases) EXPECT_EQ(kubeconfig_key(cluster("c", "x", "n", spelling)), key) << spelling;
}

TEST_F(TerminalRemoteSessions, HostileContextAndNamespaceReachKubectlVerbatimAndNothingElse) {
  // The fake kubectl prints "kubectl-ran", which must never show up in the session's output.
  testing::write_script(home_, "bin/kubectl", recording_script(log_, "echo kubectl-ran\n"));
  const auto pwned = (home_.path() / "pwned").string();
  // The context tries to close its quote and run a command. The namespace adds command
  // substitution, backticks, a quote, backslash, newline, operators and a redirect to "x".
  const std::string context = "ctx'; touch " + pwned + "; echo '";
  const std::string namespace_name = "ns $(touch " + pwned + ") `touch " + pwned + "` \"\\\n;|&>x";
  save(cluster("k", context, namespace_name, "~/kc"));

  const auto opened = open_kube("k", "kube", 100, 30);
  ASSERT_TRUE(opened) << opened.error().text();
  // An empty optional means the context switch succeeded.
  EXPECT_FALSE(opened->has_value());
  // Once the shell answers, both kubectl steps are done and the line has become the shell.
  ASSERT_TRUE(shell_answers("kube"));
  // stty size prints rows, then columns, so 100x30 reads "30 100".
  EXPECT_EQ(shell_output("kube", "stty size"), "30 100");
  EXPECT_EQ(shell_output("kube", "echo $KUBECONFIG"), home_.path().string() + "/kc");

  const auto calls = read_recorded_calls(log_);
  const std::string kubeconfig = "KUBECONFIG=" + home_.path().string() + "/kc";
  // The two calls run in order: use-context first, then set-context with the namespace joined onto
  // "--namespace=" as one argument.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"config", "use-context", context, kubeconfig}));
  EXPECT_EQ(calls[1],
            (std::vector<std::string>{"config", "set-context", "--current", "--namespace=" + namespace_name, kubeconfig}));
  // kubectl's own output was dropped.
  EXPECT_EQ(CollectingEventSink::output_of(events_->events(), "kube").find("kubectl-ran"), std::string::npos);
  // Neither "pwned" nor "x" exists, so no part of either value was run by a shell.
  EXPECT_FALSE(std::filesystem::exists(pwned));
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "x"));

  // A kube opening records activity of kind "kubernetes", but unlike ssh it leaves the cluster's
  // last_used_at unset.
  const auto activity = list_activity(*state_.db.lock());
  ASSERT_EQ(activity->size(), 1u);
  EXPECT_EQ((*activity)[0].kind, "kubernetes");
  EXPECT_EQ((*activity)[0].target, "cluster k");
  EXPECT_EQ((*activity)[0].ref_id, "k");
  EXPECT_FALSE((*list_clusters(*state_.db.lock()))[0].last_used_at);
}

// A switch that fails is told with how it ended, and the shell still comes up (without touching
// the namespace of whatever context is current).
TEST_F(TerminalRemoteSessions, AFailedContextSwitchIsToldAndStillEndsInAnInteractiveShell) {
  save(cluster("k", "c", "n", "/kc"));
  // Only the way kubectl ended reaches the message: the stderr text of the second case does not
  // appear in it. A SIGKILL reports "ended by a signal" instead of a status.
  const std::pair<const char*, const char*> cases[] = {
      {"exit 1\n", "kubectl config use-context exited with status 1"},
      {"echo 'error: no context exists with the name: \"c\"' >&2; exit 3\n",
       "kubectl config use-context exited with status 3"},
      {"kill -9 $$\n", "kubectl config use-context was ended by a signal"},
  };
  // Each case reopens the id "kube", which replaces the previous case's session.
  for (const auto& [then, expected] : cases) {
    std::filesystem::remove(log_);
    testing::write_script(home_, "bin/kubectl", recording_script(log_, then));
    const auto opened = open_kube("k", "kube", 80, 24);
    ASSERT_TRUE(opened) << opened.error().text();
    ASSERT_TRUE(opened->has_value()) << then;
    EXPECT_EQ((*opened)->context_error, expected);
    EXPECT_TRUE(shell_answers("kube")) << then;
    const auto calls = read_recorded_calls(log_);
    // A single recorded call shows the namespace step is skipped after a failed switch.
    ASSERT_EQ(calls.size(), 1u) << then;
    EXPECT_EQ(calls[0][1], "use-context");
  }

  // No kubectl at all: the switch could not even start.
  std::filesystem::remove(home_.path() / "bin" / "kubectl");
  env_.set("PATH", (home_.path() / "bin").string());
  const auto opened = open_kube("k", "kube", 80, 24);
  ASSERT_TRUE(opened) << opened.error().text();
  ASSERT_TRUE(opened->has_value());
  EXPECT_EQ((*opened)->context_error,
            "kubectl config use-context could not start: failed to start kubectl: No such file or directory (os error 2)");
  EXPECT_TRUE(shell_answers("kube"));
}

TEST_F(TerminalRemoteSessions, KubeFailuresRecordNothing) {
  testing::write_script(home_, "bin/kubectl", recording_script(log_));
  save(cluster("nul-context", std::string("c\0x", 3), "n", "/kc"));
  save(cluster("nul-namespace", "c", std::string("n\0x", 3), "/kc"));
  save(cluster("nul-kubeconfig", "c", "n", std::string("/kc\0x", 5)));
  // A leading "-" would make kubectl read the value as an option, so such contexts and namespaces
  // are refused with their own message.
  save(cluster("option-context", "--kubeconfig=/etc/passwd", "n", "/kc"));
  save(cluster("option-namespace", "c", "-n", "/kc"));
  const std::string nul = "terminal error: a value for the session contains a NUL byte";
  const std::string option = "terminal error: a Kubernetes context or namespace must not begin with \"-\"";
  const std::pair<const char*, std::string> cases[] = {{"nul-context", nul},      {"nul-namespace", nul},
                                                       {"nul-kubeconfig", nul},   {"option-context", option},
                                                       {"option-namespace", option}};
  // Each of these fails before kubectl runs, so log_ must still be missing afterwards.
  for (const auto& [id, expected] : cases) {
    const auto opened = open_kube(id, "kube", 80, 24);
    ASSERT_FALSE(opened) << id;
    EXPECT_EQ(opened.error().text(), expected) << id;
  }
  const auto unknown = open_kube("nope", "kube", 80, 24);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "not found: cluster nope");
  EXPECT_FALSE(std::filesystem::exists(log_));
  // Failed openings leave no session and no activity row behind.
  EXPECT_EQ(session_count(), 0u);
  EXPECT_TRUE(list_activity(*state_.db.lock())->empty());
}

}  // namespace
}  // namespace tessak
