// Compiled with -mavx2; called only where the processor has it.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstddef>
#include <cstdint>

namespace document {

std::uint64_t contentHashAvx2(const std::uint8_t* data, std::size_t size) {
  return XXH3_64bits(data, size);
}

}  // namespace document
