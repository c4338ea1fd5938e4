#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/panic.hpp"

namespace tessak {

// The last panic, kept in crash-last.json of the application-data folder until dismissed.
struct CrashReport {
  std::string at;
  std::string version;
  std::string os;
  std::string location;
  std::string message;
};

template <>
struct json::Describe<CrashReport> {
  static constexpr auto record = json::describe_record<CrashReport>(
      "CrashReport", json::required("at", &CrashReport::at), json::required("version", &CrashReport::version),
      json::required("os", &CrashReport::os), json::required("location", &CrashReport::location),
      json::required("message", &CrashReport::message));
};

Result<std::filesystem::path> crash_report_path();

// The report of a panic as the hook stores it: now, this version, this platform.
CrashReport crash_report_for(const PanicInfo& info);

// Writes the report atomically; a reader never sees half of it.
Status save_crash_report(const CrashReport& report);

// None when there is no report or it does not read as one; Io when an existing file cannot
// be read.
Result<std::optional<CrashReport>> crash_last_report();
Status crash_dismiss();

}  // namespace tessak
