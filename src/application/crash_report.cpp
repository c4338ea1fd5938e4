/*
 * Stores and reads the last crash report as JSON in the application-data folder. A missing file
 * and content that does not parse both read as no report. Only a failure to read a file that
 * exists comes back as an error.
 */
#include "application/crash_report.hpp"

#include <cerrno>
#include <unistd.h>

#include "common/app_data_dir.hpp"
#include "common/record_files.hpp"
#include "common/time.hpp"

namespace tessak {

Result<std::filesystem::path> crash_report_path() { return TRY(app_data_dir()) / "crash-last.json"; }

CrashReport crash_report_for(const PanicInfo& info) {
  // When the panic carries no location, the report records "unknown location".
  return {now_rfc3339(), TESSAK_VERSION, "linux", info.location.value_or("unknown location"), info.message};
}

Status save_crash_report(const CrashReport& report) {
  return json::write_pretty_file(TRY(crash_report_path()), json::write(report));
}

Result<std::optional<CrashReport>> crash_last_report() {
  const auto path = TRY(crash_report_path());
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A failed status check counts as no report, the same as a missing file.
  if (ec || status.type() == std::filesystem::file_type::not_found) return std::optional<CrashReport>{};
  const auto text = TRY(read_utf8_file(path));
  auto report = json::read_text<CrashReport>(text);
  // A file that does not parse as a report is treated as no report, not as an error.
  if (!report) return std::optional<CrashReport>{};
  return std::optional<CrashReport>(std::move(*report));
}

Status crash_dismiss() {
  const auto path = TRY(crash_report_path());
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Dismissing when there is no report succeeds and does nothing.
  if (ec || status.type() == std::filesystem::file_type::not_found) return {};
  // unlink, not remove: a folder in the report's place is an error, not something to delete.
  if (::unlink(path.c_str()) != 0) return fail(app_error_from_errno(errno));
  return {};
}

}  // namespace tessak
