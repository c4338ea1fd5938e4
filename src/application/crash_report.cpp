#include "application/crash_report.hpp"

#include <cerrno>
#include <unistd.h>

#include "common/app_data_dir.hpp"
#include "common/record_files.hpp"
#include "common/time.hpp"

namespace tessak {

using json::Json;
using json::RecordReader;

json::ReadResult<CrashReport> CrashReport::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"at", "version", "os", "location", "message"};
  const auto r = TRY(RecordReader::open(value, "CrashReport", fields));
  CrashReport out;
  out.at = TRY(r.required<std::string>("at"));
  out.version = TRY(r.required<std::string>("version"));
  out.os = TRY(r.required<std::string>("os"));
  out.location = TRY(r.required<std::string>("location"));
  out.message = TRY(r.required<std::string>("message"));
  return out;
}

Json CrashReport::to_json() const {
  Json out = Json::object();
  out["at"] = at;
  out["version"] = version;
  out["os"] = os;
  out["location"] = location;
  out["message"] = message;
  return out;
}

Result<std::filesystem::path> crash_report_path() { return TRY(app_data_dir()) / "crash-last.json"; }

CrashReport crash_report_for(const PanicInfo& info) {
  return {now_rfc3339(), TESSAK_VERSION, "linux", info.location.value_or("unknown location"), info.message};
}

Status save_crash_report(const CrashReport& report) {
  return json::write_pretty_file(TRY(crash_report_path()), report.to_json());
}

Result<std::optional<CrashReport>> crash_last_report() {
  const auto path = TRY(crash_report_path());
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return std::optional<CrashReport>{};
  const auto text = TRY(read_utf8_file(path));
  auto report = json::read_text<CrashReport>(text);
  if (!report) return std::optional<CrashReport>{};
  return std::optional<CrashReport>(std::move(*report));
}

Status crash_dismiss() {
  const auto path = TRY(crash_report_path());
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return {};
  // unlink, not remove: a folder in the report's place is an error, not something to delete.
  if (::unlink(path.c_str()) != 0) return fail(app_error_from_errno(errno));
  return {};
}

}  // namespace tessak
