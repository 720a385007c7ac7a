#include "demo/DemoSprites.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "sheet/PaletteRows.h"
#include "sheet/SheetError.h"
#include "sheet/SheetLayout.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
using sheet::PortraitRegion;

constexpr const char* kSpriteSourceDir = "raw demo";
constexpr const char* kPortraitSourceDir = "raw";
constexpr const char* kReleaseDir = "release";
constexpr const char* kDemoSpriteName = "demosprite.bmp";
constexpr const char* kSourceExtension = ".bmp";
constexpr std::size_t kExtensionLength = 4;

constexpr int kSpriteRows = 8;
constexpr int kFirstPortraitRow = 8;

// The portrait file: the 48 x 32 block turned a quarter turn, so 32 pixels wide and 48 tall. Its
// rows of 32 bytes need no padding to a multiple of four.
constexpr std::uint32_t kPortraitWidth = PortraitRegion::kRows;
constexpr std::uint32_t kPortraitHeight = PortraitRegion::kColumns;
constexpr std::size_t kPortraitFileSize = sheet::kPixelOffset + PortraitRegion::kBytes;  // 2614
// Column 80 of stored row 231: the top stored row of the portrait at its old-layout place.
constexpr std::size_t kPortraitSourceTop =
    PortraitRegion::kOldLayoutBase + (PortraitRegion::kRows - 1) * sheet::kRowStride;

static_assert(kPortraitFileSize == 2614);
static_assert(kPortraitSourceTop == 60294);
static_assert(kPortraitWidth % 4 == 0);
// The rotation reads and writes the same buffer; the pixels it writes must lie wholly below the
// block it reads, or a later source byte would already have been overwritten.
static_assert(kPortraitFileSize <= PortraitRegion::kOldLayoutBase);

std::string joined(const fs::path& base, const std::string& name) { return (base / name).string(); }

// "*.bmp" as the search matches it: on the ending alone and without regard to case, so a sheet
// saved as KNIGHT.BMP is found on a case-sensitive file system too.
bool hasSourceExtension(const std::string& name) {
  if (name.size() < kExtensionLength) return false;
  const std::string ending = name.substr(name.size() - kExtensionLength);
  return std::equal(ending.begin(), ending.end(), kSourceExtension, [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// A row made only of black and white entries with zero reserved bytes is taken as a palette
// nobody filled in, and gets no file.
bool rowUsed(const std::array<std::uint8_t, sheet::kRowSize>& row) {
  return std::any_of(row.begin(), row.end(), [](std::uint8_t b) { return b != 0 && b != 255; });
}

void backUpPalette(const sheet::SheetBuffer& buffer, DemoSprites::PaletteRows& backup) {
  for (std::size_t r = 0; r < sheet::kPaletteRows; ++r)
    std::memcpy(backup[r].data(), buffer.data() + sheet::kPaletteOffset + r * sheet::kRowSize,
                sheet::kRowSize);
}

void putIntoRowZero(sheet::SheetBuffer& buffer,
                    const std::array<std::uint8_t, sheet::kRowSize>& row) {
  std::memcpy(buffer.data() + sheet::kPaletteOffset, row.data(), sheet::kRowSize);
}

// Header of a 32 x 48 picture; the other fields keep the source's values. The file and image
// sizes are written whole: patching single bytes leaves stray high bytes from sources that store
// their real image size, and readers then reject the file.
void patchPortraitHeader(sheet::SheetBuffer& buffer) {
  std::uint8_t* bytes = buffer.data();
  sheet::writeLe32(bytes + sheet::kFileSizeOffset, kPortraitFileSize);
  sheet::writeLe32(bytes + sheet::kWidthOffset, kPortraitWidth);
  sheet::writeLe32(bytes + sheet::kHeightOffset, kPortraitHeight);
  sheet::writeLe32(bytes + sheet::kImageSizeOffset, PortraitRegion::kBytes);
  // Only the second byte: a count of 256 becomes 0, which means the same, and smaller counts stay.
  bytes[sheet::kColoursUsedOffset + 1] = 0;
  bytes[sheet::kColoursImportantOffset + 1] = 0;
}

// Output stored row j, column i := sheet column 80 + j of stored row 231 - i. The portrait is
// always taken from its old-layout place, whatever layout the sheet is in.
void rotatePortrait(sheet::SheetBuffer& buffer) {
  std::uint8_t* bytes = buffer.data();
  for (std::size_t j = 0; j < kPortraitHeight; ++j)
    for (std::size_t i = 0; i < kPortraitWidth; ++i)
      bytes[sheet::kPixelOffset + kPortraitWidth * j + i] =
          bytes[kPortraitSourceTop - sheet::kRowStride * i + j];
}

std::size_t checkedPictureBytes(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0 ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) >
          sheet::kBufferCapacity - sheet::kPixelOffset)
    throw std::runtime_error("A demo sprite of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels does not fit the buffer");
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The names of the sources in `folder`, sorted. A folder that is missing, is no folder or cannot
// be listed holds no sources.
std::vector<std::string> sourceNames(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  std::vector<std::string> names;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!hasSourceExtension(name)) continue;
    std::error_code kindError;
    if (it->is_directory(kindError)) continue;
    names.push_back(name);
  }
  // The listing order of a directory differs between file systems and runs; by name, the files a
  // failure leaves behind are always the same.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void DemoSprites::standardClick(const std::string& startDirectory) {
  ListFileDir(startDirectory, kSpriteSourceDir);
}

void DemoSprites::CustomClick(const std::string& startDirectory) {
  clearimage(sheet::kSheetWidth, sheet::kSheetHeight);
  drawsprite();
  writesprite(startDirectory);
}

void DemoSprites::ListFileDir(const std::string& startDirectory, const std::string& dir) {
  const fs::path start(startDirectory);
  // The sources and their twins are always read from the fixed folders; `dir` only says where to
  // look for names. A relative `dir` lies under the start directory.
  const fs::path spriteSources = start / kSpriteSourceDir;
  const fs::path portraitSources = start / kPortraitSourceDir;
  const fs::path release = start / kReleaseDir;
  const std::vector<std::string> names = sourceNames(start / dir);

  std::vector<std::string> sources;
  for (const std::string& name : names) {
    sources.push_back(joined(spriteSources, name));
    sources.push_back(joined(portraitSources, name));
  }
  const std::vector<sheet::FileIdentity> keep = kept(sources);

  sheet::SheetFile file(sheet_);
  for (const std::string& name : names) {
    sourceName_ = name;
    const std::string base = name.substr(0, name.size() - kExtensionLength);
    const std::string ext = name.substr(name.size() - kExtensionLength);
    file.readWhole(joined(spriteSources, name));
    writeSprites(release, base, ext, keep);
    file.readWhole(joined(portraitSources, name));
    writePortraits(release, base, ext, keep);
  }
}

void DemoSprites::writeSprites(const fs::path& release, const std::string& base,
                               const std::string& ext,
                               const std::vector<sheet::FileIdentity>& keep) {
  backUpPalette(sheet_, paletteBackup_);
  for (int k = 0; k < kSpriteRows; ++k) {
    putIntoRowZero(sheet_, paletteBackup_[k]);
    if (!rowUsed(paletteBackup_[k])) continue;
    sheet::SheetFile::writeNew(joined(release, base + "_S" + std::to_string(k + 1) + ext),
                               sheet_.data(), static_cast<std::size_t>(sheet_.bytesRead), keep);
  }
}

void DemoSprites::writePortraits(const fs::path& release, const std::string& base,
                                 const std::string& ext,
                                 const std::vector<sheet::FileIdentity>& keep) {
  backUpPalette(sheet_, paletteBackup_);
  patchPortraitHeader(sheet_);
  for (int k = kFirstPortraitRow; k < static_cast<int>(sheet::kPaletteRows); ++k) {
    putIntoRowZero(sheet_, paletteBackup_[k]);
    if (!rowUsed(paletteBackup_[k])) continue;
    rotatePortrait(sheet_);
    sheet::SheetFile::writeNew(
        joined(release, base + "_P" + std::to_string(k - kFirstPortraitRow + 1) + ext),
        sheet_.data(), kPortraitFileSize, keep);
  }
}

void DemoSprites::clearimage(int width, int height) {
  const std::size_t pixels = checkedPictureBytes(width, height);
  newWidth_ = width;
  newHeight_ = height;
  std::memcpy(newSheet_.data(), sheet_.data(), sheet::kHeaderReadSize);
  sheet::writeLe32(newSheet_.data() + sheet::kWidthOffset, static_cast<std::uint32_t>(width));
  sheet::writeLe32(newSheet_.data() + sheet::kHeightOffset, static_cast<std::uint32_t>(height));
  std::memset(newSheet_.data() + sheet::kPixelOffset, 0, pixels);
}

// The sprite pictures were never drawn into the blank sheet; only its size is set.
void DemoSprites::drawsprite() {
  newWidth_ = sheet::kSheetWidth;
  newHeight_ = sheet::kSheetHeight;
}

void DemoSprites::writesprite(const std::string& startDirectory) {
  const std::size_t pixels = checkedPictureBytes(newWidth_, newHeight_);
  sheet::SheetFile::writeNew(joined(fs::path(startDirectory), kDemoSpriteName), newSheet_.data(),
                             sheet::kPixelOffset + pixels, kept({}));
}

std::vector<sheet::FileIdentity> DemoSprites::kept(const std::vector<std::string>& sources) const {
  std::vector<sheet::FileIdentity> keep;
  if (!openSheet_.empty())
    if (const auto id = sheet::identityOf(openSheet_)) keep.push_back(*id);
  for (const std::string& source : sources)
    if (const auto id = sheet::identityOf(source)) keep.push_back(*id);
  return keep;
}

}  // namespace demo
