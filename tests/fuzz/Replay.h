#pragma once

// One file through every reader a picture from another program meets before it becomes a sheet:
// the sheet check on its first bytes, the reader make-sheet uses, the readers of any size and the
// one colours are taken by. Shared by the corpus's replay test and the fuzzer.

#include <cstdint>
#include <span>

namespace fuzz_test {

// True when a sheet can be made of `bytes`. Every refusal is a PictureError, caught here; anything
// else a reader throws goes on to the caller, and a read out of bounds is the sanitizers' to find.
bool replay(std::span<const std::uint8_t> bytes);

}  // namespace fuzz_test
