/*
 * Builds sheet bytes in memory, moves bytes to and from files, and compares them so that a
 * mismatch reads as counts and one offset. The functions share no state; Bytes vectors carry the
 * data between them. readFile and writeFile throw std::runtime_error, while makeSocket returns
 * false and the comparisons return a gtest result. TempFolder ties a folder's life to an object.
 */
#include "TestSupport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

Bytes buildSheet(const EntryFn& entry, const PixelFn& pixel, std::size_t length) {
  // Room for the header and palette is there even when `length` is shorter, so the writes below
  // stay in bounds; the resize at the end makes the cut.
  Bytes bytes(std::max(length, sheet::kPixelOffset), 0);
  sheet::writeSheetHeader(bytes.data());
  for (std::size_t i = 0; i < sheet::kPaletteEntries; ++i)
    entry(static_cast<std::uint8_t>(i),
          bytes.data() + sheet::kPaletteOffset + sheet::kEntrySize * i);
  for (std::size_t p = sheet::kPixelOffset; p < bytes.size(); ++p) {
    const std::size_t pixelIndex = p - sheet::kPixelOffset;
    bytes[p] = pixel(pixelIndex / sheet::kRowStride, pixelIndex % sheet::kRowStride);
  }
  bytes.resize(length);
  return bytes;
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this check reports that as well.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool makeSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // The terminating zero needs a place too, so a name exactly as long as sun_path is refused.
  if (name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

::testing::AssertionResult sameBytes(const Bytes& expected, const Bytes& actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t first = common;
  std::size_t differing = 0;
  // `differing++ == 0` holds at the first mismatch alone: {1,2,3} against {1,9,4,5} gives common
  // 3, first 1 and differing 2, and the extra byte shows in the lengths.
  for (std::size_t i = 0; i < common; ++i)
    if (expected[i] != actual[i] && differing++ == 0) first = i;
  if (differing == 0 && expected.size() == actual.size()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "lengths " << expected.size() << " (expected) and " << actual.size() << " (actual)";
  if (differing > 0)
    failure << "; " << differing << " offsets differ, the first at " << first << ": expected "
            << int{expected[first]} << ", actual " << int{actual[first]};
  return failure;
}

::testing::AssertionResult sameBytes(const std::uint8_t* expected, const std::uint8_t* actual,
                                     std::size_t begin, std::size_t end) {
  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t p = begin; p < end; ++p)
    if (expected[p] != actual[p] && differing++ == 0) first = p;
  // An empty range succeeds here, so `end - 1` below cannot wrap around at 0.
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " of the bytes " << begin << ".." << end - 1 << " differ; first at offset "
         << first << ": expected " << int{expected[first]} << ", got " << int{actual[first]};
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so the buffer must be writable and afterwards holds the
  // real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
