// The JSON report's path, for names of any bytes: valid UTF-8 JSON always, the name's own bytes
// beside it when they are not UTF-8.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cli/Info.h"
#include "sheet/SheetFile.h"

namespace cli {
namespace {

struct NameCase {
  const char* name;
  std::string path;
  // The report's "path" and "path_bytes" lines; the second empty when there is none.
  std::string pathLine;
  std::string bytesLine;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

// U+FFFD, the replacement character.
const std::string kBad = "\xEF\xBF\xBD";

const NameCase kNames[] = {
    {"Ascii", "a/b.bmp", "\"a/b.bmp\"", ""},
    {"QuotesAndControls", "a\"\\\t.bmp", "\"a\\\"\\\\\\u0009.bmp\"", ""},
    {"TwoThreeAndFourByteCharacters", "\xC3\xB8\xE2\x82\xAC\xF0\x9F\x8E\xA8",
     "\"\xC3\xB8\xE2\x82\xAC\xF0\x9F\x8E\xA8\"", ""},
    {"LoneByteFF", "\xFF", "\"" + kBad + "\"", "[255]"},
    // Each maximal part of a sequence that cannot go on is one U+FFFD; what stops it starts anew.
    {"CutSequenceThenAscii", "\xE2\x82x", "\"" + kBad + "x\"", "[226, 130, 120]"},
    {"CutSequenceAtTheEnd", "x\xF0\x9F\x8E", "\"x" + kBad + "\"", "[120, 240, 159, 142]"},
    {"Overlong", "\xC0\xAF", "\"" + kBad + kBad + "\"", "[192, 175]"},
    {"Surrogate", "\xED\xA0\x80", "\"" + kBad + kBad + kBad + "\"", "[237, 160, 128]"},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80", "\"" + kBad + kBad + kBad + kBad + "\"",
     "[244, 144, 128, 128]"},
    {"LoneContinuation", std::string("\x80") + "a", "\"" + kBad + "a\"", "[128, 97]"},
};

class InfoJsonPath : public ::testing::TestWithParam<NameCase> {};

TEST_P(InfoJsonPath, IsValidUtf8WithTheBytesWhenNeeded) {
  const NameCase& c = GetParam();
  sheet::SheetBuffer buffer;
  const std::string json = infoJson(c.path, buffer, 0);
  const std::string expected =
      "{\n  \"path\": " + c.pathLine + ",\n" +
      (c.bytesLine.empty() ? "" : "  \"path_bytes\": " + c.bytesLine + ",\n") + "  \"size\": 0,\n";
  EXPECT_EQ(json.substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, InfoJsonPath, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli
