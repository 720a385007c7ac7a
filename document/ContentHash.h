#pragma once

#include <cstddef>
#include <cstdint>

namespace document {

// A 64-bit hash of a sheet's bytes (XXH3), the same on every machine. It tells the history
// whether the file still holds what the editor last left in it.
std::uint64_t contentHash(const std::uint8_t* data, std::size_t size);

}  // namespace document
