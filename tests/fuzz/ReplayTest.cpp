// The fuzz corpus: each of its own pictures refused with its reason, or read, and kept in the
// folder as make-fuzz-corpus writes it; then every file the folder holds, a fuzzer's finds too,
// through every reader and through palette-tool make-sheet, refused in one sentence or made into
// a sheet, never a crash (the sanitizer build finds a read out of bounds).

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "Corpus.h"
#include "Replay.h"
#include "TestSupport.h"
#include "cli/Tool.h"
#include "picture/Picture.h"

namespace fuzz_test {

void PrintTo(const CorpusPicture& p, std::ostream* os) { *os << p.name; }

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = FUZZ_CORPUS;

class CorpusPictureTest : public ::testing::TestWithParam<CorpusPicture> {};

TEST_P(CorpusPictureTest, IsRefusedForItsReasonOrRead) {
  const CorpusPicture& c = GetParam();
  std::string reason;
  try {
    picture::readPicture(c.bytes, c.name);
  } catch (const picture::PictureError& e) {
    reason = e.reason();
  }
  EXPECT_EQ(reason, c.reason);
  EXPECT_TRUE(test_support::sameBytes(c.bytes, test_support::readFile(kCorpus / c.name)))
      << "make-fuzz-corpus tests/fuzz/corpus writes it again";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPictureTest, ::testing::ValuesIn(corpusPictures()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(CorpusReplayTest, EveryFileIsMadeIntoASheetOrRefusedInOneSentence) {
  test_support::TempFolder out("corpus-replay");
  std::size_t files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(kCorpus)) {
    if (!e.is_regular_file()) continue;
    ++files;
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    const bool made = replay(test_support::readFile(e.path()));

    std::istringstream in;
    std::ostringstream said, complained;
    const std::string sheet = (out / (name + ".sheet.bmp")).string();
    const int status = cli::run({"palette-tool", "make-sheet", e.path().string(), "-o", sheet}, in,
                                said, complained);
    EXPECT_EQ(status, made ? 0 : 1) << complained.str();
    EXPECT_EQ(fs::exists(sheet), made);
    if (!made) {
      const std::string err = complained.str();
      EXPECT_EQ(err.rfind("palette-tool: " + e.path().string() + ": ", 0), 0u) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than one line: " << err;
    }
  }
  EXPECT_GE(files, corpusPictures().size());
}

}  // namespace
}  // namespace fuzz_test
