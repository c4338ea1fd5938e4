#include "infrastructure/discovery/kube_discover.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "infrastructure/inventory/inventory_json.hpp"
#include "infrastructure/temp_folder.hpp"

namespace tessak {
namespace {

using testing::TempFolder;

const std::string kNow = "2026-03-01T10:00:00+00:00";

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
  TempFolder home;
  const auto file = home.write(".kube/config", kConfig);
  const auto clusters = discover_kube_clusters({home.path(), std::nullopt, std::nullopt}, kNow);
  EXPECT_EQ(names_of(clusters), (std::vector<std::string>{"prod", "plain-number-namespace", "quoted-number-namespace",
                                                           "empty-namespace", "null-namespace", "no-context", "7"}));
  ASSERT_EQ(clusters.size(), 7u);
  EXPECT_EQ(cluster_to_json(clusters[0]).dump(),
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

TEST(KubeDiscover, KubeconfigEntriesComeFirstAndDuplicatesStay) {
  TempFolder home;
  const auto kube_file = home.write(".kube/config", "contexts:\n- name: a\n");
  home.write(".kube/sub/ignored", "contexts:\n- name: nested\n");
  const auto other = home.write("elsewhere.yaml", "contexts:\n- name: b\n");
  const std::string variable = other.string() + "::" + (home.path() / "missing").string() + ":" + kube_file.string();
  const auto clusters = discover_kube_clusters({home.path(), std::nullopt, variable}, kNow);
  EXPECT_EQ(names_of(clusters), (std::vector<std::string>{"b", "a", "a"}));
  EXPECT_EQ(clusters[1].kubeconfig_path, kube_file.string());
}

TEST(KubeDiscover, SkipsBrokenFilesPipesAndFoldersWithoutBlocking) {
  TempFolder home;
  home.write(".kube/broken", "contexts: [\n");
  home.write(".kube/not-utf8", "contexts:\n- name: \xFF\n");
  home.write(".kube/scalar", "just text\n");
  home.write(".kube/contexts-map", "contexts: {name: x}\n");
  const auto pipe = home.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto good = home.write("good.yaml", "contexts:\n- name: good\n");
  const std::string variable = pipe.string() + ":/dev/zero:" + home.path().string() + ":" + good.string();
  const auto clusters = discover_kube_clusters({home.path(), std::nullopt, variable}, kNow);
  EXPECT_EQ(names_of(clusters), (std::vector<std::string>{"good"}));
}

TEST(KubeDiscover, WithoutHomeReadsOnlyKubeconfig) {
  TempFolder folder;
  const auto file = folder.write("k.yaml", "contexts:\n- name: only\n");
  const auto clusters = discover_kube_clusters({std::nullopt, std::nullopt, file.string()}, kNow);
  EXPECT_EQ(names_of(clusters), (std::vector<std::string>{"only"}));
  EXPECT_TRUE(discover_kube_clusters({std::nullopt, std::nullopt, std::nullopt}, kNow).empty());
}

}  // namespace
}  // namespace tessak
