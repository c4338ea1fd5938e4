// tessak-label: threaded

#include "application/crash_report.hpp"

#include <csignal>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "application/panic_hook.hpp"
#include "common/files.hpp"
#include "support/isolated_home.hpp"
#include "support/no_core_dumps.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

// Tests the stored crash report, read by crash_last_report and removed by crash_dismiss, inside an
// isolated home whose app data folder holds crash-last.json. The reader accepts an object with the
// five text keys, ignoring extra keys, or an array of exactly five texts. Anything else, including
// duplicate keys or trailing text, reads as no report, while a directory at the path is an Io
// error. Death tests fork a child that installs the panic hook and then panics or lets an
// exception escape a thread. The child prints a PANIC line to standard error, writes the pretty
// JSON report and aborts.
class CrashReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home.app_data());
    // The child must write into this test's folder, so it is forked, not started afresh.
    GTEST_FLAG_SET(death_test_style, "fast");
  }
  // Truncating ensures a shorter text never leaves the tail of a longer earlier one behind.
  void write_report_file(std::string_view text) { std::ofstream(path, std::ios::trunc) << text; }
  // Returns a default report after recording a failure when none is stored, so callers can read
  // fields without crashing.
  CrashReport stored() {
    auto report = crash_last_report();
    EXPECT_TRUE(report && report->has_value());
    return report && *report ? **report : CrashReport{};
  }

  IsolatedHome home;
  std::filesystem::path path = home.app_data() / "crash-last.json";
};

TEST_F(CrashReportTest, NoReportMeansNullForBothCommands) {
  // A missing file is not an error: the read succeeds with no report and dismissing succeeds.
  EXPECT_FALSE(crash_last_report().value().has_value());
  EXPECT_TRUE(crash_dismiss());
}

TEST_F(CrashReportTest, DamagedReportsReadAsNoneAndCanStillBeDismissed) {
  // The cases are an empty object, non-JSON text, a missing message, a number as message, a
  // duplicate at key, and trailing text after the object.
  for (const char* text : {"{}", "not json", R"({"at":"a","version":"v","os":"o","location":"l"})",
                           R"({"at":"a","version":"v","os":"o","location":"l","message":5})",
                           R"({"at":"a","at":"b","version":"v","os":"o","location":"l","message":"m"})",
                           R"({"at":"a","version":"v","os":"o","location":"l","message":"m"} x)"}) {
    write_report_file(text);
    EXPECT_FALSE(crash_last_report().value().has_value()) << text;
  }
  ASSERT_TRUE(crash_dismiss());
  // Dismissing removes the file even though it could not be read.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CrashReportTest, ReadsObjectsWithExtraKeysAndArraysOfFiveTexts) {
  write_report_file(R"({"at":"a","version":"v","os":"o","location":"l","message":"m","extra":[1]})");
  EXPECT_EQ(stored().message, "m");
  write_report_file(R"(["a","v","o","l","m"])");
  EXPECT_EQ(stored().location, "l");
  // Four texts are too few for the array form.
  write_report_file(R"(["a","v","o","l"])");
  EXPECT_FALSE(crash_last_report().value().has_value());
}

TEST_F(CrashReportTest, AFolderInItsPlaceIsAnIoErrorForBothCommands) {
  std::filesystem::create_directories(path);
  auto report = crash_last_report();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().kind(), ErrorKind::Io);
  auto dismissed = crash_dismiss();
  ASSERT_FALSE(dismissed);
  EXPECT_EQ(dismissed.error().kind(), ErrorKind::Io);
  // Dismissing fails rather than removing a directory.
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(CrashReportTest, APanicPrintsItsLineAndStoresThePrettyReport) {
  // Core dumps are disabled so the abort leaves no core file; the expected line gives the location
  // as file:line:column.
  EXPECT_EXIT(
      {
        tessak::testing::disable_core_dumps();
        install_panic_hook();
        panic("boom: " + std::to_string(42));
      },
      ::testing::KilledBySignal(SIGABRT), R"(\[tessak\] PANIC at .*crash_report_test\.cpp:[0-9]+:[0-9]+: boom: 42)");
  // The forked child wrote into this test's home, so the parent can read its report here.
  const auto report = stored();
  EXPECT_EQ(report.message, "boom: 42");
  EXPECT_EQ(report.version, "1.0.0");
  EXPECT_EQ(report.os, "linux");
  EXPECT_TRUE(report.location.find("crash_report_test.cpp:") != std::string::npos) << report.location;
  const auto text = read_file_text(path).value();
  // The report is pretty printed with a two-space indent and starts with the at key.
  EXPECT_TRUE(text.starts_with("{\n  \"at\": \"")) << text;
  EXPECT_TRUE(text.ends_with("\"\n}")) << text;  const auto written = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  // Keys must be written in this fixed order.
  EXPECT_EQ(keys, (std::vector<std::string>{"at", "version", "os", "location", "message"}));
}

TEST_F(CrashReportTest, EscapedExceptionsGoThroughThePanicPath) {
  // An exception leaving a thread has no source location, so the line says unknown location.
  EXPECT_EXIT(
      {
        tessak::testing::disable_core_dumps();
        install_panic_hook();
        std::thread([] { throw std::runtime_error("escaped"); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), R"(\[tessak\] PANIC at unknown location: escaped)");
  EXPECT_EQ(stored().location, "unknown location");

  // A thrown value that is not a standard exception gets a fixed placeholder as its message.
  EXPECT_EXIT(
      {
        tessak::testing::disable_core_dumps();
        install_panic_hook();
        std::thread([] { throw 42; }).join();
      },
      ::testing::KilledBySignal(SIGABRT), R"(\[tessak\] PANIC at unknown location: <non-string panic payload>)");
  EXPECT_EQ(stored().message, "<non-string panic payload>");
}

TEST_F(CrashReportTest, WithoutADataFolderTheLineIsStillPrinted) {
  // XDG_DATA_HOME points at a regular file, so the data folder cannot be created, yet the PANIC
  // line must still be printed.
  home.env().set("XDG_DATA_HOME", (home.dir() / "not-a-folder").string());
  std::ofstream(home.dir() / "not-a-folder") << "file";
  EXPECT_EXIT(
      {
        tessak::testing::disable_core_dumps();
        install_panic_hook();
        panic("lost");
      },
      ::testing::KilledBySignal(SIGABRT), R"(\[tessak\] PANIC at .*: lost)");
  auto report = crash_last_report();
  // With a file in the way of the data folder, reading the report fails with Io.
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace tessak
