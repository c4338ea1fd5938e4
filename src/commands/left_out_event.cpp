#include "commands/left_out_event.hpp"

#include "common/json/write.hpp"

namespace tessak {

void emit_left_out(EventSink& events, const std::vector<LeftOutFile>& files, std::string_view title,
                   std::string_view noun) {
  if (files.empty()) return;
  LeftOutEvent event{std::string(title), left_out_description(files, noun), {}};
  event.files.reserve(files.size());
  for (const auto& file : files) event.files.push_back(file.rel_path);
  events.emit("notes://left-out", json::write(event));
}

}  // namespace tessak
