// make-fuzz-corpus FOLDER: writes the corpus's own pictures (Corpus.h) into FOLDER,
// tests/fuzz/corpus/ in the source tree, each over the file of its name. What a fuzzer added there
// stays.

#include <cstdio>
#include <exception>
#include <filesystem>

#include "Corpus.h"
#include "TestSupport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-fuzz-corpus FOLDER\n");
    return 2;
  }
  try {
    for (const fuzz_test::CorpusPicture& p : fuzz_test::corpusPictures())
      test_support::writeFile(std::filesystem::path(argv[1]) / p.name, p.bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-fuzz-corpus: %s\n", e.what());
    return 1;
  }
  return 0;
}
