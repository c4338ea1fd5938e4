#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tessak {

// Equal length and equal bytes, compared in a time that does not depend on where they
// differ: for keys, tags and verifiers.
bool equal_constant_time(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
bool equal_constant_time(std::string_view a, std::string_view b);

// Overwrites the bytes with zeros in a way the compiler may not leave out.
void cleanse(void* data, std::size_t size);

}  // namespace tessak
