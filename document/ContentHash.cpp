#include "document/ContentHash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace document {

// Built in ContentHashAvx2.cpp with AVX2 enabled: the same hash at three times the speed of
// the library's portable build, which matters because every edit hashes the whole sheet.
std::uint64_t contentHashAvx2(const std::uint8_t* data, std::size_t size);

std::uint64_t contentHash(const std::uint8_t* data, std::size_t size) {
#if defined(__x86_64__) && defined(PALETTE_HASH_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return contentHashAvx2(data, size);
#endif
  return XXH3_64bits(data, size);
}

}  // namespace document
