#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/testhost_process.hpp"

namespace tessak::testing {

// The value answered by a call that must succeed. A refusal fails the test, naming the command
// and the reply, and its error text is what is returned.
inline nlohmann::ordered_json answer_of(TesthostProcess& host, const std::string& command,
                                        const nlohmann::ordered_json& args = nlohmann::ordered_json::object()) {
  const auto reply = host.call(command, args.dump());
  EXPECT_TRUE(reply.ok) << command << ": " << reply.raw;
  return reply.value;
}

}  // namespace tessak::testing
