#include "commands/left_out_event.hpp"

#include "common/json/write.hpp"

namespace tessak {

void emit_left_out(EventSink& events, const std::vector<LeftOutFile>& files, std::string_view title,
                   std::string_view noun, std::string_view also) {
  if (files.empty() && also.empty()) return;
  std::string description = left_out_description(files, noun);
  // The "; " goes in only when both parts are non-empty.
  if (!description.empty() && !also.empty()) description += "; ";
  description += also;
  auto named = left_out_names_shown(files);
  // For example, 40 files with 10 names shown gives moreFiles 30.
  const std::size_t more_files = files.size() - named.size();
  events.emit("notes://left-out",
              json::write(LeftOutEvent{std::string(title), std::move(description), std::move(named), more_files}));
}

}  // namespace tessak
