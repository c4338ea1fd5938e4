#pragma once

#include <string>
#include <string_view>

namespace tessak {

// The standard reason phrase of an HTTP status ("Too Many Requests" for 429); empty for a
// status that has none.
std::string_view reason_phrase(long status);

// "429 Too Many Requests"; the number alone for a status without a standard phrase.
std::string status_line_text(long status);

}  // namespace tessak
