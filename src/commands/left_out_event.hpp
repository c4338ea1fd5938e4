#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_sink.hpp"
#include "common/json/record.hpp"
#include "notes/notes_folder.hpp"

namespace tessak {

// "notes://left-out": a command that reads many notes at once left some of them out unread,
// for their size, for another user's link to outside the notes folder, or past where its walk
// stopped, or left out part of its answer. The page shows it as a notice: `title` names
// what they were left out of, `description` how many, why and which. `files` are the files the
// description names, relative to the notes folder, and `moreFiles` counts the others left out:
// a search runs at every pause in typing, and a folder of thousands of large files would
// otherwise send all their names each time.
struct LeftOutEvent {
  std::string title;
  std::string description;
  std::vector<std::string> files;
  std::size_t more_files = 0;
};

template <>
struct json::Describe<LeftOutEvent> {
  static constexpr auto record = json::describe_record<LeftOutEvent>(
      "LeftOutEvent", json::required("title", &LeftOutEvent::title),
      json::required("description", &LeftOutEvent::description), json::required("files", &LeftOutEvent::files),
      json::required("moreFiles", &LeftOutEvent::more_files));
};

// Tells the page what a command left out, when it left out anything: the files, and `also`,
// what else it left out as a person reads it. `title` is the notice's title, `noun` names one
// file ("runbook", "note").
void emit_left_out(EventSink& events, const std::vector<LeftOutFile>& files, std::string_view title,
                   std::string_view noun, std::string_view also = {});

}  // namespace tessak
