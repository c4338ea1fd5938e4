/*
 * Reports to standard error the exception that is being handled, and never lets a second exception
 * escape while doing so.
 */
#include "common/contained.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace tessak {

void report_contained_exception(std::string_view where) noexcept {
  try {
    std::string what = "an exception that is not a std::exception";
    try {
      // Rethrowing the current exception is how its what() is reached. With no current exception,
      // or one not derived from std::exception, the default text stays.
      if (const auto current = std::current_exception()) std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::string line = "[tessak] exception contained in ";
    line.append(where).append(": ").append(what).append("\n");
    // Builds the whole line first and writes it with a single fputs call.
    std::fputs(line.c_str(), stderr);
  } catch (...) {
    // Out of memory while reporting: the exception stays contained, unreported.
  }
}

}  // namespace tessak
