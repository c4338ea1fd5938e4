#include "commands/command_table.hpp"

#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "commands/register_commands.hpp"

namespace tessak {
namespace {

// Both programs register through register_all_commands: a row left without a body answers
// "not available yet" only when the page calls it, and a body registered under a name the
// table lacks throws at start-up. Both show here first.
TEST(CommandTable, EveryRowHasARegisteredBodyAndEveryBodyARow) {
  CommandRegistry registry;
  ASSERT_NO_THROW(register_all_commands(registry));

  std::set<std::string_view> rows;
  for (const auto& spec : command_table()) rows.insert(spec.name);
  const auto names = registry.registered_names();
  const std::set<std::string_view> registered(names.begin(), names.end());

  for (const auto name : rows) EXPECT_TRUE(registered.contains(name)) << "no body registered for " << name;
  for (const auto name : registered) EXPECT_TRUE(rows.contains(name)) << "no table row for " << name;
  EXPECT_EQ(registered.size(), rows.size());
}

}  // namespace
}  // namespace tessak
