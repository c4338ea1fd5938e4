#include "application/app_state.hpp"

#include "terminal/pty_session.hpp"

namespace tessak {

AppState::AppState(sqlite::Connection connection) : db(std::move(connection)) {}

AppState::~AppState() = default;

}  // namespace tessak
