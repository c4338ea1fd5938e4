#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessak {
namespace {

// Feeds whole input to the test host, at home in a fresh folder, and collects everything it
// prints.
std::string run_testhost(const std::string& input) {
  std::string home = (std::filesystem::temp_directory_path() / "tessak-menu-XXXXXX").string();
  if (!mkdtemp(home.data())) return {};
  const std::string command = "printf '%s' '" + input + "' | HOME=" + home + " XDG_DATA_HOME=" + home +
                              "/data TMPDIR=" + home + " TESSAK_KEYSTORE=file \"" TESSAK_TESTHOST_PATH "\" --stdio";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  while (const size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  std::filesystem::remove_all(home);
  return output;
}

TEST(TestHostMenu, MenuLineFiresTheItemsEvent) {
  const std::string output = run_testhost(
      "{\"id\":1,\"menu\":\"new_terminal\"}\n"
      "{\"id\":2,\"menu\":\"find\"}\n"
      "{\"id\":3,\"menu\":\"close_tab\"}\n"
      "{\"id\":4,\"menu\":\"about\"}\n");
  EXPECT_EQ(output,
            "{\"ready\":true}\n"
            "{\"event\":\"menu://new-terminal\",\"payload\":null}\n"
            "{\"id\":1,\"ok\":true,\"value\":null}\n"
            "{\"event\":\"menu://find\",\"payload\":null}\n"
            "{\"id\":2,\"ok\":true,\"value\":null}\n"
            "{\"event\":\"menu://close-tab\",\"payload\":null}\n"
            "{\"id\":3,\"ok\":true,\"value\":null}\n"
            "{\"id\":4,\"ok\":true,\"value\":null}\n");
}

}  // namespace
}  // namespace tessak
