#include <filesystem>

#include "terminal/terminal_fixture.hpp"

namespace tessak {
namespace {

using testing::CollectingEventSink;
using testing::read_recorded_calls;
using testing::recording_script;

class TerminalRemoteSessions : public testing::TerminalFixture {
 protected:
  std::filesystem::path log_ = home_.path() / "calls.log";
};

TEST_F(TerminalRemoteSessions, SshRunsTheFixedArgumentListWithTheDestinationAfterTheEndOfOptions) {
  testing::write_script(home_, "bin/ssh", recording_script(log_, "echo fake-ssh-done\n"));
  const std::string home = home_.path().string();
  const std::vector<std::string> common = {"-p", "2222", "-o", "ServerAliveInterval=30", "-o",
                                           "StrictHostKeyChecking=accept-new"};
  auto with = [&](std::vector<std::string> middle, std::string destination) {
    auto args = common;
    args.insert(args.end(), middle.begin(), middle.end());
    args.push_back("--");
    args.push_back(std::move(destination));
    args.push_back("KUBECONFIG=");
    return args;
  };
  struct Case {
    const char* name;
    SshTarget target;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"password", {"db.example.test", 2222, "alice", "password", "/keys/id"}, with({}, "alice@db.example.test")},
      {"key under home", {"h", 2222, "bob", "ssh_key", "~/.ssh/id_ed25519"}, with({"-i", home + "/.ssh/id_ed25519"}, "bob@h")},
      {"lone tilde", {"h", 2222, "bob", "ssh_key", "~"}, with({"-i", "~"}, "bob@h")},
      {"empty key path", {"h", 2222, "bob", "ssh_key", ""}, with({"-i", ""}, "bob@h")},
      {"key auth without key", {"h", 2222, "bob", "ssh_key", std::nullopt}, with({}, "bob@h")},
      {"empty user", {"h", 2222, "", "password", std::nullopt}, with({}, "@h")},
      {"user looking like an option", {"h; touch pwned", 2222, "-oProxyCommand=touch pwned", "password", std::nullopt},
       with({}, "-oProxyCommand=touch pwned@h; touch pwned")},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(log_);
    const std::string id = std::string("ssh ") + c.name;
    ASSERT_TRUE(open_ssh_session(state_, events_, id, c.target, 0, 0)) << c.name;
    ASSERT_TRUE(events_->wait_for_exits(id, 1)) << c.name;
    EXPECT_NE(CollectingEventSink::output_of(events_->events(), id).find("fake-ssh-done"), std::string::npos);
    const auto calls = read_recorded_calls(log_);
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0], c.argv) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "pwned"));
}

TEST_F(TerminalRemoteSessions, SshRefusesValuesWithNulAndReportsAMissingProgram) {
  testing::write_script(home_, "bin/ssh", recording_script(log_));
  const SshTarget targets[] = {
      {std::string("h\0evil", 6), 22, "u", "password", std::nullopt},
      {"h", 22, std::string("u\0-oEvil", 8), "password", std::nullopt},
      {"h", 22, "u", "ssh_key", std::string("/k\0ey", 5)},
  };
  for (const auto& target : targets) {
    const auto opened = open_ssh_session(state_, events_, "nul", target, 80, 24);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(), "terminal error: a value for the session contains a NUL byte");
  }
  EXPECT_FALSE(std::filesystem::exists(log_));

  testing::ScopedEnv path;
    path.set("PATH", (home_.path() / "empty").string());
  const auto opened = open_ssh_session(state_, events_, "missing", SshTarget{"h", 22, "u", "password", {}}, 80, 24);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().text(), "terminal error: failed to start ssh: No such file or directory (os error 2)");
  EXPECT_EQ(session_count(), 0u);
}

TEST_F(TerminalRemoteSessions, KubeLineQuotesEveryValueAsOneShellWord) {
  const auto command = kube_session_command(KubeTarget{"prod's", "default", "~/.kube/config"}, "/bin/my shell");
  EXPECT_EQ(command.program, "/bin/my shell");
  ASSERT_EQ(command.arguments.size(), 2u);
  EXPECT_EQ(command.arguments[0], "-c");
  EXPECT_EQ(command.arguments[1],
            "kubectl config use-context 'prod'\\''s' >/dev/null 2>&1; "
            "kubectl config set-context --current --namespace='default' >/dev/null 2>&1; "
            "exec '/bin/my shell' -i");
  ASSERT_EQ(command.environment.size(), 1u);
  EXPECT_EQ(command.environment[0].first, "KUBECONFIG");
  EXPECT_EQ(command.environment[0].second, home_.path().string() + "/.kube/config");
}

TEST_F(TerminalRemoteSessions, HostileContextAndNamespaceReachKubectlVerbatimAndNothingElse) {
  testing::write_script(home_, "bin/kubectl", recording_script(log_, "echo kubectl-ran\n"));
  const auto pwned = (home_.path() / "pwned").string();
  const std::string context = "ctx'; touch " + pwned + "; echo '";
  const std::string namespace_name = "ns $(touch " + pwned + ") `touch " + pwned + "` \"\\\n;|&>x";

  ASSERT_TRUE(open_kube_session(state_, events_, "kube", KubeTarget{context, namespace_name, "~/kc"}, 100, 30));
  // Once the shell answers, both kubectl steps are done and the line has become the shell.
  ASSERT_TRUE(shell_answers("kube"));
  EXPECT_EQ(shell_output("kube", "stty size"), "30 100");
  EXPECT_EQ(shell_output("kube", "echo $KUBECONFIG"), home_.path().string() + "/kc");

  const auto calls = read_recorded_calls(log_);
  const std::string kubeconfig = "KUBECONFIG=" + home_.path().string() + "/kc";
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"config", "use-context", context, kubeconfig}));
  EXPECT_EQ(calls[1],
            (std::vector<std::string>{"config", "set-context", "--current", "--namespace=" + namespace_name, kubeconfig}));
  // kubectl's own output went to /dev/null.
  EXPECT_EQ(CollectingEventSink::output_of(events_->events(), "kube").find("kubectl-ran"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(pwned));
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "x"));
}

TEST_F(TerminalRemoteSessions, FailingKubectlStillEndsInAnInteractiveShell) {
  testing::write_script(home_, "bin/kubectl", recording_script(log_, "exit 1\n"));
  ASSERT_TRUE(open_kube_session(state_, events_, "kube", KubeTarget{"c", "n", "/kc"}, 80, 24));
  EXPECT_TRUE(shell_answers("kube"));
  EXPECT_EQ(read_recorded_calls(log_).size(), 2u);
}

TEST_F(TerminalRemoteSessions, KubeRefusesValuesWithNul) {
  testing::write_script(home_, "bin/kubectl", recording_script(log_));
  const KubeTarget targets[] = {
      {std::string("c\0x", 3), "n", "/kc"},
      {"c", std::string("n\0x", 3), "/kc"},
      {"c", "n", std::string("/kc\0x", 5)},
  };
  for (const auto& target : targets) {
    const auto opened = open_kube_session(state_, events_, "kube", target, 80, 24);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(), "terminal error: a value for the session contains a NUL byte");
  }
  EXPECT_FALSE(std::filesystem::exists(log_));
  EXPECT_EQ(session_count(), 0u);
}

}  // namespace
}  // namespace tessak
