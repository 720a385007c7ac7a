#include "picture/Picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "picture/Decoders.h"
#include "picture/PictureLayout.h"
#include "sheet/Descriptor.h"
#include "sheet/SheetError.h"

namespace picture {
namespace {

using detail::Decoded;
using detail::Refusal;
using detail::Sizes;

// Far above any 256 x 488 picture, whatever chunks a PNG carries; a larger file is refused before
// it is read into memory.
constexpr std::size_t kLargestFile = std::size_t{64} << 20;
constexpr std::size_t kReadChunk = 64 << 10;
constexpr std::size_t kColourSpace = std::size_t{1} << 24;

std::string colours(std::size_t n) { return std::to_string(n) + (n == 1 ? " colour" : " colours"); }

// "entries 16-255 are black", "entry 255 is black".
std::string blackFrom(std::size_t first) {
  return first + 1 == sheet::kPaletteEntries
             ? "entry 255 is black"
             : "entries " + std::to_string(first) + "-255 are black";
}

// How many colours a picture of more than 256 has, all counted.
std::size_t countColours(const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint64_t> seen(kColourSpace / 64, 0);
  std::size_t count = 0;
  for (const std::uint32_t c : pixels) {
    std::uint64_t& word = seen[c / 64];
    const std::uint64_t bit = std::uint64_t{1} << (c % 64);
    if ((word & bit) == 0) ++count;
    word |= bit;
  }
  return count;
}

// A palette of the colours in the order they first appear, the top-left pixel first.
void paletteOfColours(Decoded& d, Picture& p) {
  std::unordered_map<std::uint32_t, std::uint8_t> entries;
  entries.reserve(2 * sheet::kPaletteEntries);
  p.indices.resize(d.colours.size());
  for (std::size_t i = 0; i < d.colours.size(); ++i) {
    const std::uint32_t c = d.colours[i];
    auto found = entries.find(c);
    if (found == entries.end()) {
      if (entries.size() == sheet::kPaletteEntries)
        throw Refusal("it has " + colours(countColours(d.colours)) +
                      ", a sheet at most 256: reduced to 256 colours, a sheet can be made of it");
      found = entries.emplace(c, static_cast<std::uint8_t>(entries.size())).first;
      p.colours.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)});
    }
    p.indices[i] = found->second;
  }
  std::string note = "its " + colours(p.colours.size()) +
                     " became the palette in the order they first appear, from the top-left "
                     "pixel row by row";
  if (p.colours.size() < sheet::kPaletteEntries) note += "; " + blackFrom(p.colours.size());
  p.notes.push_back(std::move(note));
}

void paletteOfIndices(Decoded& d, Picture& p) {
  p.indices = std::move(d.indices);
  p.colours = std::move(d.palette);
  const std::size_t count = p.colours.size();
  if (count == sheet::kPaletteEntries) return;
  const std::size_t past = static_cast<std::size_t>(std::count_if(
      p.indices.begin(), p.indices.end(), [count](std::uint8_t i) { return i >= count; }));
  std::string note = "its palette has " + colours(count) + ": " + blackFrom(count);
  if (past > 0) note += ", and " + std::to_string(past) + " of its pixels use them";
  p.notes.push_back(std::move(note));
}

Picture toPicture(Decoded d) {
  Picture p;
  p.notes = std::move(d.notes);
  if (d.indexed)
    paletteOfIndices(d, p);
  else
    paletteOfColours(d, p);
  return p;
}

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

using sheet::Descriptor;

std::string tooLarge(std::uint64_t size, const detail::Purpose& purpose) {
  return "at " + std::to_string(size) + " bytes it is larger than " + purpose.largest;
}

}  // namespace

namespace detail {

std::vector<std::uint8_t> readWholeFile(const std::string& path, const Purpose& purpose) {
  const char* opening = "open for reading";
  // O_NONBLOCK: a FIFO must not wait for a writer; the kind is checked before any read.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int code = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw sheet::FileError(opening, path, code, kindOf(st.st_mode));
    throw sheet::FileError(opening, path, code);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw sheet::FileError("inspect", path, errno);
  if (!S_ISREG(st.st_mode)) throw sheet::FileError(opening, path, EINVAL, kindOf(st.st_mode));
  if (static_cast<std::uint64_t>(st.st_size) > kLargestFile)
    throw PictureError(path, tooLarge(static_cast<std::uint64_t>(st.st_size), purpose),
                       purpose.verb);
  // To the end rather than to the size: the file may change while it is read. A byte past the
  // size lets the end be seen without moving the bytes to a larger buffer; one that grew takes
  // more.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(done + kReadChunk);
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw sheet::FileError("read", path, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done > kLargestFile) throw PictureError(path, tooLarge(done, purpose), purpose.verb);
  }
  bytes.resize(done);
  if (::close(fd.release()) != 0) throw sheet::FileError("close", path, errno);
  return bytes;
}

void checkSize(std::uint64_t width, std::uint64_t height, Sizes sizes) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (sizes == Sizes::Any) {
    if (width * height > kLargestPicture)
      throw Refusal("it is " + size + ", larger than the readers take");
    return;
  }
  if (width != static_cast<std::uint64_t>(sheet::kSheetWidth) ||
      height != static_cast<std::uint64_t>(sheet::kSheetHeight))
    throw Refusal("it is " + size + ", a sheet is 256x488");
}

Decoded decode(Bytes bytes, Sizes sizes) {
  if (bytes.empty()) throw Refusal("it is empty");
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return decodeBmp(bytes, sizes);
  if (startsWith(bytes, layout::kPngSignature)) return decodePng(bytes, sizes);
  if (startsWith(bytes, layout::kGifSignature))
    throw Refusal("it is a GIF: saved as an indexed PNG or BMP, a sheet can be made of it");
  if (startsWith(bytes, layout::kJpegSignature))
    throw Refusal("it is a JPEG, whose thousands of colours no palette holds");
  throw Refusal("it is neither a BMP nor a PNG");
}

}  // namespace detail

PictureError::PictureError(std::string path, std::string reason, const std::string& purpose)
    : std::runtime_error("Cannot " + purpose + " " + path + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

Picture readPicture(std::span<const std::uint8_t> bytes, const std::string& pathForMessages) {
  try {
    return toPicture(detail::decode(bytes, Sizes::Sheet));
  } catch (const Refusal& refusal) {
    throw PictureError(pathForMessages, refusal.what());
  }
}

Picture readPictureFile(const std::string& path) {
  return readPicture(detail::readWholeFile(path, detail::kMakeSheet), path);
}

bool convertible(const std::string& path) noexcept {
  try {
    readPictureFile(path);
    return true;
  } catch (...) {
    return false;
  }
}

std::vector<std::uint8_t> sheetBytes(const Picture& picture) {
  if (picture.indices.size() != sheet::kPixelBytes ||
      picture.colours.size() > sheet::kPaletteEntries)
    throw std::invalid_argument("a sheet holds 256x488 pixels and at most 256 colours");
  std::vector<std::uint8_t> bytes(sheet::kSheetSize, 0);
  sheet::writeSheetHeader(bytes.data());
  for (std::size_t i = 0; i < picture.colours.size(); ++i) {
    std::uint8_t* entry = bytes.data() + sheet::kPaletteOffset + i * sheet::kEntrySize;
    entry[0] = picture.colours[i].blue;
    entry[1] = picture.colours[i].green;
    entry[2] = picture.colours[i].red;
  }
  for (std::size_t y = 0; y < sheet::kStoredRows; ++y)
    std::memcpy(bytes.data() + sheet::storedRowOffset(sheet::storedRowOfImageRow(y)),
                picture.indices.data() + y * sheet::kRowStride, sheet::kRowStride);
  return bytes;
}

std::string madeFromRow(const std::string& path) {
  return "Made from " + std::filesystem::path(path).filename().string();
}

}  // namespace picture
