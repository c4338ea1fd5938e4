// The reads of files that a user or another installation can place: only regular files are
// read, anything else is refused at once with an error naming it (a named pipe would make the
// opening wait for a writer, a device could feed the reader without end), and the walks that
// list what they then read leave it out.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/folder_listing.hpp"
#include "common/rooted_files.hpp"
#include "common/unique_fd.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::TempDir;

class RegularFileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "plain.json") << "{}";
    fs::create_symlink(dir_ / "plain.json", dir_ / "plain-link.json");
    fs::create_directories(dir_ / "folder.json");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0644), 0);
    fs::create_symlink(dir_ / "pipe.json", dir_ / "pipe-link.json");
    fs::create_symlink("/dev/null", dir_ / "device-link.json");
    make_socket(dir_ / "socket.json");
  }

  void make_socket(const fs::path& path) {
    socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(socket_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    ASSERT_EQ(::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }

  static std::string refusal(const fs::path& path) { return "io error: " + path.string() + " is not a regular file"; }
  template <class T>
  static std::string text_of(const Result<T>& result) {
    return result ? "read" : result.error().text();
  }

  TempDir dir_;
  UniqueFd socket_;
};

TEST_F(RegularFileRead, AReadByPathRefusesWhatIsNoRegularFileThroughLinksToo) {
  EXPECT_EQ(read_file_text(dir_ / "plain.json").value(), "{}");
  EXPECT_EQ(read_file_text(dir_ / "plain-link.json").value(), "{}");
  // A folder keeps the system's own word.
  EXPECT_EQ(text_of(read_file_text(dir_ / "folder.json")), "io error: Is a directory (os error 21)");
  EXPECT_EQ(text_of(read_file_text(dir_ / "missing.json")), "io error: No such file or directory (os error 2)");
  for (const char* name : {"pipe.json", "pipe-link.json", "device-link.json", "socket.json"}) {
    EXPECT_EQ(text_of(read_file_text(dir_ / name)), refusal(dir_ / name)) << name;
  }
}

TEST_F(RegularFileRead, AReadBelowARootRefusesThePipeAndTheLinksAsBefore) {
  EXPECT_EQ(read_file_below(dir_.path(), "plain.json").value(), "{}");
  EXPECT_EQ(read_file_below(dir_.path(), "missing.json").value(), std::nullopt);
  for (const char* name : {"pipe.json", "socket.json"}) {
    EXPECT_EQ(text_of(read_file_below(dir_.path(), name)), refusal(dir_ / name)) << name;
  }
  for (const char* name : {"pipe-link.json", "device-link.json"}) {
    EXPECT_EQ(text_of(read_file_below(dir_.path(), name)),
              "io error: refusing to follow the symbolic link " + (dir_ / name).string())
        << name;
  }
}

TEST_F(RegularFileRead, TheListingOfFilesKeepsOnlyWhatLeadsToARegularFile) {
  auto names = list_folder_file_names(dir_.path()).value();
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"plain-link.json", "plain.json"}));
  EXPECT_EQ(list_folder_names(dir_.path()).value().size(), 7u);
}

// A read takes the whole file whatever its status says of its size: sizes across the read's
// first step, an empty file, and a file of the kernel's that says it is empty but is not and
// answers a page at a time.
TEST(RegularFileReadSizes, TheWholeFileIsRead) {
  TempDir dir;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{300000}}) {
    std::string content(size, 'x');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 26);
    const auto path = dir.path() / ("sized-" + std::to_string(size));
    std::ofstream(path, std::ios::binary) << content;
    EXPECT_EQ(read_file_text(path).value(), content) << size;
  }
  // The kernel's symbol list: tens of pages, whose lines stay while nothing is loaded.
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  std::ifstream symbols("/proc/kallsyms");
  const std::string expected((std::istreambuf_iterator<char>(symbols)), std::istreambuf_iterator<char>());
  if (expected.size() <= 4096) GTEST_SKIP() << "no kernel symbol list to read here";
  const auto read = read_file_text("/proc/kallsyms", kMaxDocumentFileBytes).value();
  EXPECT_GT(read.size(), 4096u);
  EXPECT_EQ(lines(read), lines(expected));
}

// A read stops at its bound, whatever the file says of its size: a sparse file whose status
// says more is refused before a byte is read, a kernel file that says it is empty is read
// only a little past the bound, and a file of exactly the bound is read whole.
TEST(RegularFileReadBound, StopsAtTheBoundWithAnErrorNamingTheFile) {
  TempDir dir;
  constexpr std::size_t bound = 64 << 10;
  const auto refusal = [&](const fs::path& path) {
    return "io error: " + path.string() + " is larger than 64 KiB, the most that is read of such a file";
  };
  const auto sparse = dir.path() / "sparse.md";
  {
    const UniqueFd fd(::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::ftruncate(fd.get(), off_t{1} << 30), 0);
  }
  EXPECT_EQ(read_file_text(sparse, bound).error().text(), refusal(sparse));
  EXPECT_EQ(read_file_below(dir.path(), "sparse.md", bound).error().text(), refusal(sparse));
  EXPECT_EQ(read_file_text("/proc/self/pagemap", bound).error().text(), refusal("/proc/self/pagemap"));

  const auto exact = dir.path() / "exact.md";
  std::ofstream(exact, std::ios::binary) << std::string(bound, 'e');
  EXPECT_EQ(read_file_text(exact, bound).value().size(), bound);
  std::ofstream(exact, std::ios::binary | std::ios::app) << "!";
  EXPECT_EQ(read_file_text(exact, bound).error().text(), refusal(exact));
}

}  // namespace
}  // namespace tessak
