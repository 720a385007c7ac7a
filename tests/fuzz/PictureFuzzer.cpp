// libFuzzer's entry: each input through every reader a picture meets (Replay.h). A refusal is a
// normal end; anything else thrown, or a read out of bounds, stops the fuzzer with the input.

#include <cstddef>
#include <cstdint>

#include "Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_test::replay({data, size});
  return 0;
}
