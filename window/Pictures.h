#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>

#include "sheet/Palette.h"

namespace window {

using sheet::DisplayColor;

// Colour conversions between DisplayColor (0x00BBGGRR, red lowest) and Qt's 0xAARRGGBB.
inline QRgb toRgb(DisplayColor c) {
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
              static_cast<int>((c >> 16) & 0xFF));
}

inline DisplayColor toDisplayColor(QRgb rgb) {
  return static_cast<DisplayColor>(qBlue(rgb)) << 16 | static_cast<DisplayColor>(qGreen(rgb)) << 8 |
         static_cast<DisplayColor>(qRed(rgb));
}

// Geometry of the palette grid picture: 16 x 16 cells at a 12-pixel pitch, plus one pixel line
// for the closing frame lines of the last row and column.
inline constexpr int kGridSize = 193;
inline constexpr int kCellPitch = 12;
inline constexpr int kSwatchSize = 32;
inline constexpr int kPickerSize = 192;

inline constexpr DisplayColor kFrameColor = 0x00FFFF;    // yellow
inline constexpr DisplayColor kEraseColor = 0xFFFFFF;    // white, the grid's background
inline constexpr DisplayColor kRowMarkColor = 0xFF00FF;  // magenta, beside the yellow frame

// Fills the half-open rectangle [x0, x1) x [y0, y1), clipped to the picture. Writes the pixels
// directly: the grid is redrawn after every edit, so this stays cheaper than a painter.
void fillBox(QImage& picture, int x0, int y0, int x1, int y1, DisplayColor color);

// The 256 entry squares. Each square covers its cell but the frame lines, the look a 6-pixel pen
// gives a rectangle from (x0 + 4, y0 + 4) to (x0 + 10, y0 + 10).
// Returns the part of the picture that changed.
QRect paintGrid(QImage& grid, const sheet::ColorTable& colors);

// The one-pixel outline of the 13 x 13 square at the cell of `index`, shared with its neighbours.
void paintCellFrame(QImage& grid, std::uint8_t index, DisplayColor color);

// The outline of palette row `row`'s 16 cells on the frame lines around them: the frame squares of
// its cells joined.
QRect rowFrame(int row);

// The swatch square, 2..29 in both directions: the look of a 16-pixel pen on (10, 10)-(23, 23).
void paintSwatch(QImage& swatch, DisplayColor color);

// A white grid picture, as it is at its first use.
QImage newGridPicture();

// The swatch before any colour is loaded: a white square inside a black border.
QImage newSwatchPicture();

// The hue and lightness picker: hue 360 (192 - x) / 192 degrees by column; by row white at the
// top, the saturated hue on rows 97 to 113, black on the bottom row.
QImage newPickerPicture();

// The picture's colour at (x, y); black outside it.
DisplayColor pixelAt(const QImage& picture, int x, int y);

}  // namespace window
