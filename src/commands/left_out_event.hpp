#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/event_sink.hpp"
#include "common/json/record.hpp"
#include "notes/notes_folder.hpp"

namespace tessak {

// "notes://left-out": a command that reads many notes at once left some of them out unread,
// for their size. The page shows it as a notice: `title` names what they were left out of,
// `description` how many, why and which; `files` are their paths relative to the notes folder.
struct LeftOutEvent {
  std::string title;
  std::string description;
  std::vector<std::string> files;
};

template <>
struct json::Describe<LeftOutEvent> {
  static constexpr auto record = json::describe_record<LeftOutEvent>(
      "LeftOutEvent", json::required("title", &LeftOutEvent::title),
      json::required("description", &LeftOutEvent::description), json::required("files", &LeftOutEvent::files));
};

// Tells the page of the files left out, when there are any: `title` as the notice's title,
// `noun` naming one file ("runbook", "note").
void emit_left_out(EventSink& events, const std::vector<LeftOutFile>& files, std::string_view title,
                   std::string_view noun);

}  // namespace tessak
