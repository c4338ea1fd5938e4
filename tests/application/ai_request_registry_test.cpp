// tessak-label: threaded

#include "application/ai_request_registry.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

// Exercises a registry of cancellable AI requests keyed by id. Registering returns a token and a
// ticket, and cancelling fires the token and removes the entry. Registering an id again cancels
// the older request, and finishing with the older ticket leaves the newer entry in place.
TEST(AiRequestRegistry, CancelFiresAndRemoves) {
  AiRequestRegistry registry;
  const auto request = registry.register_request("r1");
  EXPECT_FALSE(request.token.cancelled());
  registry.cancel("r1");
  EXPECT_TRUE(request.token.cancelled());
  EXPECT_EQ(registry.size(), 0u);
  registry.cancel("unknown");  // no error
}

TEST(AiRequestRegistry, AReusedIdEndsTheOlderRequestAndKeepsTheNewerCancellable) {
  AiRequestRegistry registry;
  const auto older = registry.register_request("r");
  const auto newer = registry.register_request("r");
  EXPECT_TRUE(older.token.cancelled());
  EXPECT_FALSE(newer.token.cancelled());

  // The older request finishing must not take the newer one's entry with it.
  registry.finish("r", older.ticket);
  EXPECT_EQ(registry.size(), 1u);
  registry.cancel("r");
  EXPECT_TRUE(newer.token.cancelled());

  const auto again = registry.register_request("r");
  // Finishing with the current ticket does remove the entry.
  registry.finish("r", again.ticket);
  EXPECT_EQ(registry.size(), 0u);
}

}  // namespace
}  // namespace tessak
