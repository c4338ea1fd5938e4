/*
 * Tests keystore::Entry with the backend chosen by TESSAK_KEYSTORE. The file backend is checked
 * under XDG_DATA_HOME and, when that is relative, under HOME/.local/share, along with its private
 * modes and its refusal of path-like names. Unknown backend names and a missing session bus fail
 * at open. A Secret Service round trip runs only when TESSAK_TEST_SECRET_SERVICE is set.
 */
#include "platform/keystore/keystore.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace tessak::keystore {
namespace {

using tessak::testing::ScopedEnv;
using tessak::testing::TempDir;

// Copies the secret's raw bytes into a string so it can be compared with text.
std::string text_of(const SecretBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Returns only the permission bits, so results compare directly with 0700 or 0600; a failed stat
// counts as a test failure.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(KeyStore, FileStoreKeepsPrivateItemsUnderTheDataHome) {
  TempDir dir;
  ScopedEnv env;
  env.set("TESSAK_KEYSTORE", "file").set("XDG_DATA_HOME", (dir / "data").string()).set("HOME", (dir / "home").string());
  auto entry = Entry::open("com.tessak.desktop.device-wrapping", "device-00ff");
  ASSERT_TRUE(entry) << entry.error().text();
  // An item never written reads as success with an empty optional; only errors make the outer
  // result false.
  auto missing = entry->read();
  ASSERT_TRUE(missing) << missing.error().text();
  EXPECT_FALSE(missing->has_value());

  ASSERT_TRUE(entry->write("first"));
  // The second write replaces the first, and read returns only the latest value.
  ASSERT_TRUE(entry->write("c2VjcmV0"));
  auto found = entry->read();
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ(text_of(**found), "c2VjcmV0");

  // The layout is tessak-keystore/service/account, with both folders 0700 and the item file 0600.
  const auto store = dir / "data" / "tessak-keystore";
  EXPECT_EQ(mode_of(store), 0700u);
  EXPECT_EQ(mode_of(store / "com.tessak.desktop.device-wrapping"), 0700u);
  EXPECT_EQ(mode_of(store / "com.tessak.desktop.device-wrapping" / "device-00ff"), 0600u);
}

TEST(KeyStore, FileStoreFallsBackToTheHomeFolderAndRefusesPathLikeNames) {
  TempDir dir;
  ScopedEnv env;
  // A relative XDG_DATA_HOME is not used, so the store falls back to HOME/.local/share.
  env.set("TESSAK_KEYSTORE", "file").set("XDG_DATA_HOME", "relative/path").set("HOME", dir.path().string());
  auto entry = Entry::open("svc", "acct");
  ASSERT_TRUE(entry);
  ASSERT_TRUE(entry->write("x"));
  EXPECT_TRUE(std::filesystem::exists(dir / ".local/share/tessak-keystore/svc/acct"));

  // Such names still open, but every write and read on them fails, so nothing is touched outside
  // the service folder.
  for (const char* account : {"..", "../escape", "a/b", ""}) {
    auto odd = Entry::open("svc", account);
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->write("x")) << account;
    EXPECT_FALSE(odd->read()) << account;
  }
}

TEST(KeyStore, UnknownBackendNameAndMissingSecretServiceAreOpenFailures) {
  ScopedEnv env;
  env.set("TESSAK_KEYSTORE", "keychain");
  EXPECT_FALSE(Entry::open("svc", "acct"));
  // With secret-service chosen and no session bus address, the failure comes at open rather than
  // at the first read or write.
  env.set("TESSAK_KEYSTORE", "secret-service").unset("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(Entry::open("svc", "acct"));
}

}  // namespace
}  // namespace tessak::keystore

namespace tessak::keystore {
namespace {

// Needs a session bus with an unlocked keyring: tests/platform/keystore/run-secret-service.sh
// runs it that way.
TEST(KeyStore, SecretServiceRoundTripWithoutADisplay) {
  if (std::getenv("TESSAK_TEST_SECRET_SERVICE") == nullptr) GTEST_SKIP() << "no Secret Service session";
  ScopedEnv env;
  // The display variables are cleared so the round trip must work without a graphical session.
  env.set("TESSAK_KEYSTORE", "secret-service").unset("DISPLAY").unset("WAYLAND_DISPLAY");
  auto entry = Entry::open("com.tessak.test", "device-0123456789abcdef");
  ASSERT_TRUE(entry) << entry.error().text();
  ASSERT_TRUE(entry->write("d3JhcHBpbmc="));
  auto found = entry->read();
  ASSERT_TRUE(found) << found.error().text();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(text_of(**found), "d3JhcHBpbmc=");
  // A second account under the same service reads as absent, not as an error.
  auto other = Entry::open("com.tessak.test", "device-ffffffffffffffff")->read();
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->has_value());
}

}  // namespace
}  // namespace tessak::keystore
