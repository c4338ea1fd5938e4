/*
 * Reads the assistant's request from a JSON value into `TerminalAiRequest`, including its nested
 * history messages and memory incidents. Each reader opens the value as a record with its type
 * name and list of field names, then reads the fields one by one. The first field that fails
 * returns its error through `TRY`, so no partly filled record is ever returned.
 */
#include "ai/terminal_ai_request.hpp"

namespace tessak::json {

ReadResult<TerminalAiMessage> Reader<TerminalAiMessage>::read(const Value& value) {
  static constexpr std::string_view fields[] = {"role", "content"};
  // The names passed to `open` are the same names the reads below ask for.
  const auto r = TRY(RecordReader::open(value, "TerminalAiMessage", fields));
  TerminalAiMessage message;
  message.role = TRY(r.required<std::string>("role"));
  message.content = TRY(r.required<std::string>("content"));
  return message;
}

ReadResult<MemoryIncident> Reader<MemoryIncident>::read(const Value& value) {
  static constexpr std::string_view fields[] = {"title", "date", "excerpt"};
  const auto r = TRY(RecordReader::open(value, "MemoryIncident", fields));
  MemoryIncident incident;
  incident.title = TRY(r.required<std::string>("title"));
  // The only optional field of an incident: when it is absent, `date` stays empty.
  incident.date = TRY(r.optional<std::string>("date"));
  incident.excerpt = TRY(r.required<std::string>("excerpt"));
  return incident;
}

ReadResult<TerminalAiRequest> Reader<TerminalAiRequest>::read(const Value& value) {
  static constexpr std::string_view fields[] = {"sessionTitle", "sessionKind", "prompt", "responseLength",
                                                "history",      "requestId",   "memory"};
  const auto r = TRY(RecordReader::open(value, "TerminalAiRequest", fields));
  TerminalAiRequest request;
  request.session_title = TRY(r.required<std::string>("sessionTitle"));
  request.session_kind = TRY(r.required<std::string>("sessionKind"));
  request.prompt = TRY(r.required<std::string>("prompt"));
  // The fallback "brief" repeats the struct's own default, so leaving out `responseLength` gives
  // the same request as a default-built one.
  request.response_length = TRY(r.or_default<std::string>("responseLength", "brief"));
  // The elements are `TerminalAiMessage` records, read by the reader defined above.
  request.history = TRY(r.or_default<std::vector<TerminalAiMessage>>("history", {}));
  // Without an id, the request never enters the cancel registry.
  request.request_id = TRY(r.optional<std::string>("requestId"));
  request.memory = TRY(r.or_default<std::vector<MemoryIncident>>("memory", {}));
  return request;
}

}  // namespace tessak::json
