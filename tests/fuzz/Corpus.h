#pragma once

// The hostile and broken pictures the fuzz corpus (tests/fuzz/corpus/) begins with: small files of
// 256 x 488 pixels, so that the readers go past the size check into the part that is broken, and
// a few sound ones for a fuzzer to start from. make-fuzz-corpus writes them into the folder; the
// replay test holds each against its reason, and runs everything the folder holds.

#include <string>
#include <vector>

#include "PictureWriters.h"

namespace fuzz_test {

struct CorpusPicture {
  // The file's name in the corpus, which says what is broken.
  std::string name;
  test_support::Bytes bytes;
  // The refusal's reason, as PictureError::reason gives it; empty for a picture that reads.
  std::string reason;
};

std::vector<CorpusPicture> corpusPictures();

}  // namespace fuzz_test
