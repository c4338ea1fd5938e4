#pragma once

#include <functional>
#include <string>

namespace tessak {

// How a transport receives the answer of one call: ok with the value's compact JSON text, or
// not ok with the error as a compact JSON string (the display text).
using ReplySink = std::function<void(bool ok, std::string json_text)>;

// One call from the page (or the test host): the command name as sent, the arguments as the
// raw JSON text of one object (kept raw so that duplicate keys reach the strict reader), and
// where to answer. The dispatcher answers every call it accepts exactly once.
struct CommandCall {
  std::string name;
  std::string args_json;
  ReplySink reply;
};

}  // namespace tessak
