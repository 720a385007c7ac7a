#include "window/Pictures.h"

#include <algorithm>
#include <cmath>

namespace window {

namespace {

constexpr int kSquareInset = 1;  // first pixel of a square inside its cell
constexpr int kSquareSize = 11;  // the frame lines at 0 and 12 stay free
constexpr int kFrameSize = 13;   // frame square, both frame lines included
constexpr int kSwatchInset = 2;  // the 10-pixel corner less half the 16-pixel pen
constexpr int kSwatchEnd = 30;

// Rows of the picker: white above kHueTop, the plain hue down to kHueBottom, black at the end.
constexpr int kHueTop = 97;
constexpr int kHueBottom = 113;

int cellOrigin(int cellNumber) { return kCellPitch * cellNumber; }

// Fully saturated, full-value colour of a hue in degrees.
void hueColor(double hue, double& r, double& g, double& b) {
  hue = std::fmod(hue, 360.0);
  if (hue < 0) hue += 360.0;
  const double sector = hue / 60.0;
  const double rising = sector - std::floor(sector);
  const double falling = 1.0 - rising;
  switch (static_cast<int>(sector)) {
    case 0:
      r = 1, g = rising, b = 0;
      break;
    case 1:
      r = falling, g = 1, b = 0;
      break;
    case 2:
      r = 0, g = 1, b = rising;
      break;
    case 3:
      r = 0, g = falling, b = 1;
      break;
    case 4:
      r = rising, g = 0, b = 1;
      break;
    default:
      r = 1, g = 0, b = falling;
      break;
  }
}

// Fills [x0, x1) x [y0, y1), which lies inside the picture.
void fillRuns(uchar* bits, qsizetype stride, int x0, int y0, int x1, int y1, QRgb rgb) {
  for (int y = y0; y < y1; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(line + x0, line + x1, rgb);
  }
}

// Halves away from zero, as lround does, for the values that stay after the clamp.
int toByte(double v) { return std::clamp(static_cast<int>(v * 255.0 + 0.5), 0, 255); }

}  // namespace

void fillBox(QImage& picture, int x0, int y0, int x1, int y1, DisplayColor color) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, picture.width());
  y1 = std::min(y1, picture.height());
  if (x0 >= x1 || y0 >= y1) return;
  fillRuns(picture.bits(), picture.bytesPerLine(), x0, y0, x1, y1, toRgb(color));
}

QRect paintGrid(QImage& grid, const sheet::ColorTable& colors) {
  // Nothing else draws inside the squares, so a square whose first pixel already has its colour
  // shows it whole. Most redraws follow an edit of one entry and repaint just that square.
  const QImage& shown = grid;
  QRect painted;
  uchar* bits = nullptr;
  qsizetype stride = 0;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const int x = cellOrigin(sheet::paletteColumnOf(index)) + kSquareInset;
    const int y = cellOrigin(sheet::paletteRowOf(index)) + kSquareInset;
    const QRgb rgb = toRgb(colors[i]);
    if (reinterpret_cast<const QRgb*>(shown.constScanLine(y))[x] == rgb) continue;
    if (bits == nullptr) {
      // One write access for all squares: each bits() or scanLine() call is a detach check.
      bits = grid.bits();
      stride = grid.bytesPerLine();
    }
    fillRuns(bits, stride, x, y, x + kSquareSize, y + kSquareSize, rgb);
    painted |= QRect(x, y, kSquareSize, kSquareSize);
  }
  return painted;
}

void paintCellFrame(QImage& grid, std::uint8_t index, DisplayColor color) {
  const int x0 = cellOrigin(sheet::paletteColumnOf(index));
  const int y0 = cellOrigin(sheet::paletteRowOf(index));
  const int last = kFrameSize - 1;
  fillBox(grid, x0, y0, x0 + 1, y0 + kFrameSize, color);                  // left
  fillBox(grid, x0, y0 + last, x0 + kFrameSize, y0 + kFrameSize, color);  // bottom
  fillBox(grid, x0 + last, y0, x0 + kFrameSize, y0 + kFrameSize, color);  // right
  fillBox(grid, x0, y0, x0 + kFrameSize, y0 + 1, color);                  // top
}

QRect rowFrame(int row) { return {0, cellOrigin(row), kGridSize, kFrameSize}; }

void paintSwatch(QImage& swatch, DisplayColor color) {
  fillBox(swatch, kSwatchInset, kSwatchInset, kSwatchEnd, kSwatchEnd, color);
}

QImage newGridPicture() {
  QImage grid(kGridSize, kGridSize, QImage::Format_RGB32);
  grid.fill(toRgb(kEraseColor));
  return grid;
}

QImage newSwatchPicture() {
  QImage swatch(kSwatchSize, kSwatchSize, QImage::Format_RGB32);
  swatch.fill(toRgb(0x000000));
  paintSwatch(swatch, 0xFFFFFF);
  return swatch;
}

QImage newPickerPicture() {
  QImage picker(kPickerSize, kPickerSize, QImage::Format_RGB32);
  // Written through the lines, not setPixel, which checks and detaches at every pixel: the
  // picker is drawn while the window starts.
  uchar* bits = picker.bits();
  const qsizetype stride = picker.bytesPerLine();
  const int bottom = kPickerSize - 1;
  for (int x = 0; x < kPickerSize; ++x) {
    double r, g, b;
    hueColor(360.0 * (kPickerSize - x) / kPickerSize, r, g, b);
    for (int y = 0; y < kPickerSize; ++y) {
      double cr = r, cg = g, cb = b;
      if (y < kHueTop) {
        const double t = static_cast<double>(y) / kHueTop;  // 0 white .. 1 hue
        cr = 1.0 + (r - 1.0) * t;
        cg = 1.0 + (g - 1.0) * t;
        cb = 1.0 + (b - 1.0) * t;
      } else if (y > kHueBottom) {
        const double t = static_cast<double>(bottom - y) / (bottom - kHueBottom);  // 1 hue .. 0
        cr = r * t;
        cg = g * t;
        cb = b * t;
      }
      reinterpret_cast<QRgb*>(bits + y * stride)[x] = qRgb(toByte(cr), toByte(cg), toByte(cb));
    }
  }
  return picker;
}

DisplayColor pixelAt(const QImage& picture, int x, int y) {
  if (!picture.valid(x, y)) return 0;
  return toDisplayColor(picture.pixel(x, y));
}

}  // namespace window
