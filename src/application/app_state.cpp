/*
 * Builds the shared state around the workspace's opened database connection.
 */
#include "application/app_state.hpp"

namespace tessak {

AppState::AppState(sqlite::Connection connection) : db(std::move(connection)) {}

AppState::~AppState() = default;

}  // namespace tessak
