/*
 * Tests discover_kube_clusters, which turns kubeconfig contexts into Cluster entries stamped with
 * kNow as createdAt. The options are a home folder, a middle field left empty in every call here,
 * and a colon-separated KUBECONFIG value. Names and namespaces are typed by the YAML core schema,
 * so only text scalars count. Files that do not parse, are not UTF-8, hold more than one document
 * or are not regular files give no clusters.
 */
#include "infrastructure/discovery/kube_discover.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "infrastructure/inventory/inventory.hpp"
#include "infrastructure/fixture_files.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using testing::TempDir;
using testing::write_fixture;

const std::string kNow = "2026-03-01T10:00:00+00:00";

// A context needs a text name, so 42, true, an empty name, a missing name and a bare list item are
// all dropped, while !!str 7 gives the name 7. A missing context or a namespace that is a number
// or null falls back to default. A quoted number or an empty quoted string is kept as written.
constexpr std::string_view kConfig =
    "apiVersion: v1\n"
    "clusters: []\n"
    "contexts:\n"
    "- name: prod\n"
    "  context: {cluster: c, namespace: payments}\n"
    "- name: plain-number-namespace\n"
    "  context: {namespace: 123}\n"
    "- name: quoted-number-namespace\n"
    "  context: {namespace: '123'}\n"
    "- name: empty-namespace\n"
    "  context: {namespace: \"\"}\n"
    "- name: null-namespace\n"
    "  context: {namespace: ~}\n"
    "- name: no-context\n"
    "- name: 42\n"
    "- name: \"\"\n"
    "- context: {namespace: x}\n"
    "- name: true\n"
    "- name: !!str 7\n"
    "- just-a-string\n";

std::vector<std::string> names_of(const std::vector<Cluster>& clusters) {
  std::vector<std::string> names;
  for (const auto& c : clusters) names.push_back(c.name);
  return names;
}

TEST(KubeDiscover, ReadsContextsWithCoreSchemaTyping) {
  TempDir home;
  const auto file = write_fixture(home.path(), ".kube/config", kConfig);
  const auto clusters = discover_kube_clusters({home.path(), std::nullopt, std::nullopt}, kNow);
  EXPECT_EQ(names_of(clusters), (std::vector<std::string>{"prod", "plain-number-namespace", "quoted-number-namespace",
                                                           "empty-namespace", "null-namespace", "no-context", "7"}));
  ASSERT_EQ(clusters.size(), 7u);
  EXPECT_EQ(json::write(clusters[0]).dump(),
            R"({"id":"disc-prod","name":"prod","context":"prod","namespace":"payments","kubeconfigPath":")" +
                file.string() +
                R"(","distribution":"kubernetes","autoDiscovered":true,"tags":[],"links":[],)"
                R"("createdAt":"2026-03-01T10:00:00+00:00"})");
  EXPECT_EQ(clusters[1].namespace_name, "default");
  EXPECT_EQ(clusters[2].namespace_name, "123");
  EXPECT_EQ(clusters[3].namespace_name, "");
  EXPECT_EQ(clusters[4].namespace_name, "default");
  EXPECT_EQ(clusters[5].namespace_name, "default");
}

// KUBECONFIG entries are read in order before ~/.kube/config, and empty entries and missing files
// are skipped. The home file named again gives a twice, once from KUBECONFIG and once from home.
// The nested .kube/sub file adds nothing.
TEST(KubeDiscover, KubeconfigEntriesComeFirstAndDuplicatesStay) {
  TempDir home;
  const auto kube_file = write_fixture(home.path(), ".kube/config", "contexts:\n- name: a\n");
  write_fixture(home.path(), ".kube/sub/ignored", "contexts:\n- name: nested\n");
  const auto other = write_fixture(home.path(), "elsewhere.yaml", "contexts:\n- name: b\n");
  const std::string variable = other.string() + "::" + (home.path() / "missing").string() + ":" + kube_file.string();
  const auto clusters = discover_kube_clusters({home.path(), std::nullopt, variable}, kNow);
  EXPECT_EQ(names_of(clusters), (std::vector<std::string>{"b", "a", "a"}));
  EXPECT_EQ(clusters[1].kubeconfig_path, kube_file.string());
}

// Opening the pipe or reading /dev/zero as a file would block or never end, so the test also
// checks that discovery returns. Only good.yaml, one document with explicit start and end markers,
// gives a context.
TEST(KubeDiscover, SkipsBrokenFilesPipesAndFoldersWithoutBlocking) {
  TempDir home;
  write_fixture(home.path(), ".kube/broken", "contexts: [\n");
  write_fixture(home.path(), ".kube/not-utf8", "contexts:\n- name: \xFF\n");
  write_fixture(home.path(), ".kube/scalar", "just text\n");
  write_fixture(home.path(), ".kube/contexts-map", "contexts: {name: x}\n");
  // Several documents are not one kubeconfig, even when the first would be; nor is a
  // stream whose second document does not parse.
  write_fixture(home.path(), ".kube/two-documents", "contexts:\n- name: first\n---\ncontexts:\n- name: second\n");
  write_fixture(home.path(), ".kube/broken-second", "contexts:\n- name: first\n---\n[\n");
  const auto pipe = home.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto good = write_fixture(home.path(), "good.yaml", "---\ncontexts:\n- name: good\n...\n");
  const std::string variable = pipe.string() + ":/dev/zero:" + home.path().string() + ":" + good.string();
  const auto clusters = discover_kube_clusters({home.path(), std::nullopt, variable}, kNow);
  EXPECT_EQ(names_of(clusters), (std::vector<std::string>{"good"}));
}

// Without home only KUBECONFIG is read. With neither, nothing is.
TEST(KubeDiscover, WithoutHomeReadsOnlyKubeconfig) {
  TempDir folder;
  const auto file = write_fixture(folder.path(), "k.yaml", "contexts:\n- name: only\n");
  const auto clusters = discover_kube_clusters({std::nullopt, std::nullopt, file.string()}, kNow);
  EXPECT_EQ(names_of(clusters), (std::vector<std::string>{"only"}));
  EXPECT_TRUE(discover_kube_clusters({std::nullopt, std::nullopt, std::nullopt}, kNow).empty());
}

}  // namespace
}  // namespace tessak
