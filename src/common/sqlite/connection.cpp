#include "common/sqlite/connection.hpp"

#include <sqlite3.h>

namespace tessak::sqlite {

Connection::~Connection() {
  if (handle_) sqlite3_close_v2(handle_);
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (handle_) sqlite3_close_v2(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

}  // namespace tessak::sqlite
