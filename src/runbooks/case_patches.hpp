#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessak {

// What turns a lower-cased text back into the text it was made from, far smaller than the
// text itself: the runs of bytes where the two differ, each after the count of equal bytes
// before it. Only for texts whose lower-cased form has the same length (all of ASCII and of
// basic Cyrillic, for instance); none otherwise.
std::optional<std::string> case_patches(std::string_view original, std::string_view lowered);

// The original text again, from the lower-cased one and its patches.
std::string restore_case(std::string_view lowered, std::string_view patches);

}  // namespace tessak
