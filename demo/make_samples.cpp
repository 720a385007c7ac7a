// Writes the sample sheets: a first-run sheet, and sources for the demo sprite tools.
//
//   make-samples [directory]     (default: samples)
//
//   <directory>/sample.bmp             a sheet in the new layout, figures in several palette rows
//   <directory>/raw demo/<name>.bmp    sources of the sprite variants, new layout
//   <directory>/raw/<name>.bmp         the same sheets in the old layout, for the portraits
//   <directory>/release/.gitkeep       the output folder the tools need
//
// Everything is drawn from fixed templates, so every run writes the same bytes.

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/Layout.h"
#include "sheet/PaletteRows.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"

namespace {

namespace fs = std::filesystem;
using sheet::LayoutBand;
using sheet::PortraitRegion;
using sheet::SheetBuffer;

// ---- Header and palette ------------------------------------------------------------------------

// The header as most bitmap writers store it, with the real pixel size and the full colour count;
// the whole sheet then counts as read.
void writeHeader(SheetBuffer& sheetBuffer) {
  sheet::writeSheetHeader(sheetBuffer.data());
  sheetBuffer.bytesRead = static_cast<std::int32_t>(sheet::kSheetSize);
}

struct Rgb {
  double r, g, b;
};

Rgb fromHsl(double hueDegrees, double saturation, double lightness) {
  const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
  const double h = std::fmod(hueDegrees, 360.0) / 60.0;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  Rgb rgb{0, 0, 0};
  if (h < 1)
    rgb = {c, x, 0};
  else if (h < 2)
    rgb = {x, c, 0};
  else if (h < 3)
    rgb = {0, c, x};
  else if (h < 4)
    rgb = {0, x, c};
  else if (h < 5)
    rgb = {x, 0, c};
  else
    rgb = {c, 0, x};
  const double m = lightness - c / 2;
  return {rgb.r + m, rgb.g + m, rgb.b + m};
}

// Channels land on the editor's 32 slider levels, so selecting an entry never rewrites it.
std::uint8_t channelByte(double value) {
  const int level = std::clamp(static_cast<int>(std::lround(value * 31)), 0, 31);
  return static_cast<std::uint8_t>(level << 3);
}

// Row r is one hue from nearly black (column 0, the background) to nearly white. The sprite rows
// 0..7 are strong colours; the portrait rows 8..15 are paler, row 8 close to skin.
// `usedRows` has a bit per row; the other rows are left black, which the demo tools skip.
void writePalette(SheetBuffer& sheetBuffer, std::uint16_t usedRows) {
  for (std::size_t row = 0; row < sheet::kPaletteRows; ++row) {
    const bool portrait = row >= 8;
    const double hue =
        portrait ? 25.0 + 45.0 * static_cast<double>(row - 8) : 45.0 * static_cast<double>(row);
    const double saturation = portrait ? 0.55 : 0.75;
    for (std::size_t column = 0; column < sheet::kEntriesPerRow; ++column) {
      std::uint8_t* entry = sheetBuffer.data() + sheet::kPaletteOffset + row * sheet::kRowSize +
                            column * sheet::kEntrySize;
      const bool used = (usedRows >> row) & 1;
      const Rgb c = fromHsl(hue, saturation, 0.04 + 0.06 * static_cast<double>(column));
      entry[0] = used ? channelByte(c.b) : 0;
      entry[1] = used ? channelByte(c.g) : 0;
      entry[2] = used ? channelByte(c.r) : 0;
      entry[3] = 0;
    }
  }
}

// ---- Drawing ------------------------------------------------------------------------------------

// Image coordinates: x to the right, y down from the top row, as a viewer shows the sheet.
void plot(SheetBuffer& sheetBuffer, int x, int y, std::uint8_t value) {
  if (x < 0 || y < 0 || x >= sheet::kSheetWidth || y >= sheet::kSheetHeight) return;
  sheetBuffer[sheet::storedRowOffset(sheet::storedRowOfImageRow(static_cast<std::size_t>(y)),
                                     static_cast<std::size_t>(x))] = value;
}

// Image row of a stored row; rows are counted from opposite ends, so the mapping is its own
// inverse.
int imageRowOf(std::size_t storedRow) {
  return static_cast<int>(sheet::storedRowOfImageRow(storedRow));
}

std::uint8_t pixelByte(int paletteRow, int shade) {
  return static_cast<std::uint8_t>((paletteRow << 4) | (shade & 0x0F));
}

// A template is rows of hex digits, one per shade; '.' is left as background.
using Template = std::vector<std::string>;

int shadeOf(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void drawTemplate(SheetBuffer& sheetBuffer, const Template& figure, int left, int top, int scale,
                  int paletteRow, bool mirrored) {
  const int width = static_cast<int>(figure.front().size());
  for (int ty = 0; ty < static_cast<int>(figure.size()); ++ty) {
    if (static_cast<int>(figure[ty].size()) != width)
      throw std::logic_error("template rows differ in width");
    for (int tx = 0; tx < width; ++tx) {
      const int shade = shadeOf(figure[ty][mirrored ? width - 1 - tx : tx]);
      if (shade < 0) continue;
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          plot(sheetBuffer, left + tx * scale + dx, top + ty * scale + dy,
               pixelByte(paletteRow, shade));
    }
  }
}

// Figures of 16 x 20 blocks, drawn at twice that size into cells of 32 x 40 pixels.
const Template kKnight = {
    "......5555......",  //
    ".....5bbbb5.....",  //
    "....5bddddb5....",  //
    "....5b1111b5....",  //
    "....5bddddb5....",  //
    ".....5bbbb5...e.",  //
    "...5588888855.e.",  //
    "..588aaaaaa885e.",  //
    "..58a8aaaa8a85e.",  //
    "..58a8aaaa8a85e.",  //
    "..5a.8aaaa8.a5e.",  //
    "..cc.8aaaa8.cc9.",  //
    ".....866668..3..",  //
    ".....8aaaa8.....",  //
    ".....88..88.....",  //
    ".....77..77.....",  //
    ".....77..77.....",  //
    ".....77..77.....",  //
    "....777..777....",  //
    "....333..333....",  //
};

const Template kMage = {
    ".......5........",  //
    "......585.......",  //
    ".....58885......",  //
    "....5888885.....",  //
    "...588888885....",  //
    "..5555555555.f..",  //
    "....5cccc5..ded.",  //
    "....5c1c1c5..d..",  //
    "....5cccc5...6..",  //
    ".....5995....6..",  //
    "...5599995c..6..",  //
    "..589999998c.6..",  //
    "..59.9999.5..6..",  //
    "..c..9999....6..",  //
    "....999999...6..",  //
    "....9999999..6..",  //
    "...99999999..6..",  //
    "...999999999.6..",  //
    "...5555555555...",  //
    "....33....33....",  //
};

const Template kSlime = {
    "................",  //
    "................",  //
    "................",  //
    "................",  //
    "................",  //
    "................",  //
    "................",  //
    "......5555......",  //
    "....55aaaa55....",  //
    "...5aaaaaaaa5...",  //
    "..5aaeeaaaaaa5..",  //
    "..5aee1aaa1aa5..",  //
    ".5aaaa1aaa1aaa5.",  //
    ".5aaaaaaaaaaaa5.",  //
    ".5aaaa5555aaaa5.",  //
    "5aaaaaa55aaaaaa5",  //
    "5aaaaaaaaaaaaaa5",  //
    "5888888888888885",  //
    ".55555555555555.",  //
    "................",  //
};

const Template kSkeleton = {
    ".....555555.....",  //
    "....5eeeeee5....",  //
    "...5eeeeeeee5...",  //
    "...5e11ee11e5...",  //
    "...5e11ee11e5...",  //
    "...5eeee5eee5...",  //
    "....5e5e5e55....",  //
    ".....5eeee5.....",  //
    "......5ee5......",  //
    "...5eeeeeeee5...",  //
    "..5e.5e55e5.e5..",  //
    "..5e.5eeee5.e5..",  //
    "..5e.5e55e5.e5..",  //
    "..ee.5eeee5.ee..",  //
    "......5ee5......",  //
    ".....5e55e5.....",  //
    ".....5e..e5.....",  //
    ".....5e..e5.....",  //
    ".....5e..e5.....",  //
    "....5ee..ee5....",  //
};

// Items of 8 x 8 blocks, drawn at twice that size.
const std::vector<Template> kItems = {
    {"..5555..", ".5dddd5.", "5dd99dd5", "5d9dd9d5", "5d9dd9d5", "5dd99dd5", ".5dddd5.",
     "..5555.."},  // coin
    {"..5555..", "...55...", "..5ee5..", ".5eeee5.", "5aaaaaa5", "5aaaaaa5", "5a8aaaa5",
     ".555555."},  // potion
    {".55..55.", "5cc55cc5", "5ceccccc", "5ccccccc", ".5cccc5.", "..5cc5..", "...55...",
     "........"},  // heart
    {"......5e", ".....5e5", "....5e5.", "...5e5..", "5.5e5...", ".5e5....", ".35.....",
     "3.5....."},  // sword
};

constexpr int kCellWidth = 32;
constexpr int kCellHeight = 40;
constexpr int kCellColumns = sheet::kSheetWidth / kCellWidth;  // 8
constexpr int kCellRows = 11;                                  // image rows 0..439
constexpr int kFigureScale = 2;

// A row of cells is a walk: even cells stand, odd ones bob one block down, and the second half
// faces the other way.
void drawFigureCell(SheetBuffer& sheetBuffer, const Template& figure, int cellColumn, int cellRow,
                    int paletteRow) {
  const bool bob = cellColumn % 2 == 1;
  const bool mirrored = cellColumn >= kCellColumns / 2;
  drawTemplate(sheetBuffer, figure, cellColumn * kCellWidth,
               cellRow * kCellHeight + (bob ? kFigureScale : 0), kFigureScale, paletteRow,
               mirrored);
}

// Items on both sides of the portrait, in the band at the bottom of the picture (new layout).
void drawItems(SheetBuffer& sheetBuffer) {
  constexpr int kItemScale = 2;
  constexpr int kItemStep = 20;
  const int bandTop = imageRowOf(LayoutBand::kRows - 1);
  const int portraitLeft = static_cast<int>(PortraitRegion::kFirstColumn);
  const int portraitRight = portraitLeft + static_cast<int>(PortraitRegion::kColumns);
  int n = 0;
  for (int top = bandTop; top < sheet::kSheetHeight; top += 16) {
    for (int left = 4; left + 16 <= sheet::kSheetWidth; left += kItemStep) {
      if (left + 16 > portraitLeft && left < portraitRight) continue;
      drawTemplate(sheetBuffer, kItems[n % kItems.size()], left, top, kItemScale, n % 8, false);
      ++n;
    }
  }
}

struct PortraitStyle {
  bool hat = false;
  bool beard = false;
};

// Where the face lies in the portrait: the centre and the radii of the head.
struct Face {
  double cx = 0;
  double cy = 0;
  double rx = 0;
  double ry = 0;
};

// Outside the head: the backdrop, the shoulders and the neck.
int bodyShade(int x, int y, const Face& face) {
  const auto [cx, cy, rx, ry] = face;
  int shade = 2 + y / 10;  // backdrop, darker at the top

  // Shoulders and neck.
  const double shoulder = 7.0 + (y - 24) * 2.2;
  if (y >= 24 && std::fabs(x - cx) < shoulder) shade = (std::fabs(x - cx) < 2.5) ? 9 : 6;
  if (y >= 21 && y <= 26 && std::fabs(x - cx) < 4) shade = 9;
  return shade;
}

// Inside the head, `head` the pixel's distance from its centre (1 on its edge): skin, its
// outline, and the hair unless a hat covers it.
int skinShade(int x, int y, double head, const Face& face, PortraitStyle style) {
  const auto [cx, cy, rx, ry] = face;
  // Skin, brighter towards the light.
  const double lx = (x - (cx - 3)) / rx;
  const double ly = (y - (cy - 4)) / ry;
  int shade = std::clamp(13 - static_cast<int>(std::lround((lx * lx + ly * ly) * 3)), 8, 13);
  if (head > 0.82) shade = 6;  // outline
  // Hair over the forehead, a fringe with a few dips.
  const int hairline = static_cast<int>(cy - ry * 0.45) + ((x / 3) % 2);
  if (!style.hat && y < hairline) shade = 4 + (x + y) % 2;
  return shade;
}

// The features over the skin's `shade`: brows, eyes with a glint, nose, mouth, and a beard.
int featureShade(int x, int y, double head, const Face& face, PortraitStyle style, int shade) {
  const auto [cx, cy, rx, ry] = face;
  const int eyeY = static_cast<int>(cy) - 1;
  for (int side : {-1, 1}) {
    const int ex = static_cast<int>(cx) + side * 4;
    if (y == eyeY - 2 && std::abs(x - ex) <= 2) shade = 3;
    if ((y == eyeY || y == eyeY + 1) && (x == ex || x == ex + 1)) shade = 1;
    if (y == eyeY && x == ex) shade = 15;
  }
  if (x == static_cast<int>(cx) && y >= eyeY + 2 && y <= eyeY + 4) shade = 8;
  if (x == static_cast<int>(cx) + 1 && y == eyeY + 4) shade = 7;
  const int mouthY = eyeY + 7;
  if (y == mouthY && std::abs(x - static_cast<int>(cx)) <= 3) shade = 4;
  if (y == mouthY + 1 && std::abs(x - static_cast<int>(cx)) <= 2) shade = 11;
  if (style.beard && y > mouthY + 1 && head > 0.25) shade = 4 + (x % 2);
  if (style.beard && y >= mouthY - 1 && y < mouthY && std::abs(x - cx) > 1.5 &&
      std::abs(x - cx) < 5)
    shade = 4;  // moustache
  return shade;
}

// A pointed hat with a wide brim, tip leaning to the right, over the pixel's `shade`.
int hatShade(int x, int y, const Face& face, int shade) {
  const auto [cx, cy, rx, ry] = face;
  const double brimY = cy - ry * 0.55;
  if (y >= brimY - 1 && y <= brimY + 1 && std::fabs(x - cx) < 14) shade = y > brimY ? 5 : 7;
  const double coneHalf = (y - (brimY - 12)) * 0.75;
  const double coneX = cx + (brimY - y) * 0.35;
  if (y < brimY - 1 && coneHalf > 0 && std::fabs(x - coneX) < coneHalf) shade = (x < coneX) ? 9 : 7;
  if (y == static_cast<int>(brimY) - 3 && std::fabs(x - coneX) < coneHalf) shade = 14;
  return shade;
}

int portraitShade(int x, int y, const Face& face, PortraitStyle style) {
  const double dx = (x - face.cx) / face.rx;
  const double dy = (y - face.cy) / face.ry;
  const double head = dx * dx + dy * dy;
  int shade = head <= 1.0
                  ? featureShade(x, y, head, face, style, skinShade(x, y, head, face, style))
                  : bodyShade(x, y, face);
  if (style.hat) shade = hatShade(x, y, face, shade);
  return shade;
}

// A face, 48 x 32, lit from the upper left, at the portrait's new-layout place. One palette row;
// the shades alone tell skin, hair and eyes apart.
void drawPortrait(SheetBuffer& sheetBuffer, int paletteRow, PortraitStyle style) {
  const int left = static_cast<int>(PortraitRegion::kFirstColumn);
  const int top = imageRowOf(PortraitRegion::kRows - 1);
  const int width = static_cast<int>(PortraitRegion::kColumns);
  const int height = static_cast<int>(PortraitRegion::kRows);
  const Face face{23.5, style.hat ? 16.0 : 14.0, 9.5, style.hat ? 10.5 : 11.5};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      plot(sheetBuffer, left + x, top + y, pixelByte(paletteRow, portraitShade(x, y, face, style)));
}

// ---- The sheets ---------------------------------------------------------------------------------

struct SheetDesign {
  std::vector<const Template*> figures;     // by cell row, repeated
  bool figureRowsInOwnPaletteRows = false;  // otherwise every pixel lies in palette row 0
  std::uint16_t usedPaletteRows = 0xFFFF;
  PortraitStyle portrait;
};

void drawSheet(SheetBuffer& sheetBuffer, const SheetDesign& design) {
  std::fill(sheetBuffer.bytes.begin(), sheetBuffer.bytes.end(), 0);
  writeHeader(sheetBuffer);
  writePalette(sheetBuffer, design.usedPaletteRows);
  const bool rows = design.figureRowsInOwnPaletteRows;
  for (int r = 0; r < kCellRows; ++r)
    for (int c = 0; c < kCellColumns; ++c)
      drawFigureCell(sheetBuffer, *design.figures[r % design.figures.size()], c, r,
                     rows ? r % 8 : 0);
  drawItems(sheetBuffer);
  if (!rows) {
    // The items cycle through the rows; a demo source keeps everything in row 0, as "Null
    // palette" leaves a sheet, so that each variant shows the drawing in its own colours.
    for (std::size_t p = sheet::kPixelOffset; p < sheet::kSheetSize; ++p)
      sheetBuffer[p] = static_cast<std::uint8_t>(sheetBuffer[p] & 0x0F);
  }
  drawPortrait(sheetBuffer, rows ? 8 : 0, design.portrait);
}

void writeSheet(const SheetBuffer& sheetBuffer, const fs::path& path) {
  sheet::SheetFile::writeNew(path.string(), sheetBuffer.data(), sheet::kSheetSize);
  std::printf("wrote %s\n", path.string().c_str());
}

// A demo source in the new layout under "raw demo", and its old-layout twin under "raw".
void writeDemoSource(const fs::path& directory, const std::string& name,
                     const SheetDesign& design) {
  SheetBuffer sheetBuffer;
  SheetBuffer scratch;
  drawSheet(sheetBuffer, design);
  writeSheet(sheetBuffer, directory / "raw demo" / name);
  sheet::toOldLayout(sheetBuffer, scratch);
  writeSheet(sheetBuffer, directory / "raw" / name);
}

void makeSamples(const fs::path& directory) {
  for (const char* folder : {"raw demo", "raw", "release"})
    fs::create_directories(directory / folder);

  SheetBuffer sampleSheet;
  drawSheet(sampleSheet, {{&kKnight, &kMage, &kSlime, &kSkeleton}, true, 0xFFFF, {}});
  writeSheet(sampleSheet, directory / "sample.bmp");

  // The knight's palette is full: eight variants and eight portraits. The mage's rows 5..7 and
  // 13..15 are left black, so the tools write five of each.
  writeDemoSource(directory, "knight.bmp",
                  {{&kKnight, &kSkeleton}, false, 0xFFFF, {.hat = false, .beard = true}});
  writeDemoSource(directory, "mage.bmp",
                  {{&kMage, &kSlime}, false, 0x1F1F, {.hat = true, .beard = false}});

  const fs::path keep = directory / "release" / ".gitkeep";
  if (!fs::exists(keep)) std::ofstream(keep.string()).flush();
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG and is reported, instead of killing us.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [directory]\n", argv[0]);
    return 2;
  }
  try {
    makeSamples(argc == 2 ? fs::path(argv[1]) : fs::path("samples"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
