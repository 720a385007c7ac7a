#pragma once

// The Zoom panel's arithmetic, apart from any widget: its factors, and where a point of the view
// lies on the sheet. The factor counts device pixels per sheet pixel, so that every sheet pixel is
// a whole square of device pixels whatever the screen's device pixel ratio.

#include <algorithm>
#include <array>
#include <cmath>

namespace window::zoom {

inline constexpr std::array<int, 8> kFactors = {1, 2, 3, 4, 6, 8, 12, 16};
inline constexpr int kSmallest = kFactors.front();
inline constexpr int kLargest = kFactors.back();
inline constexpr int kStart = 4;     // the panel's first factor, and Ctrl+0's
inline constexpr int kGridFrom = 8;  // the smallest factor that draws the pixel grid

// The factor `steps` steps above (below, when negative) `factor` in kFactors, held within them. A
// factor between two steps counts as the step below it.
constexpr int stepped(int factor, int steps) {
  int at = 0;
  while (at + 1 < static_cast<int>(kFactors.size()) && kFactors[at + 1] <= factor) ++at;
  at = std::clamp(at + steps, 0, static_cast<int>(kFactors.size()) - 1);
  return kFactors[static_cast<std::size_t>(at)];
}

// The device pixel (counted from the view's origin) that logical coordinate `logical` falls in.
inline int devicePixel(double logical, double ratio) {
  return static_cast<int>(std::floor(logical * ratio));
}

// The sheet pixel shown at device pixel `device` of the magnified picture.
constexpr int imagePixel(int device, int factor) {
  return device >= 0 ? device / factor : -((-device + factor - 1) / factor);
}

// The sheet pixel under the pointer `pointer` logical pixels into the view, scrolled `scroll`
// logical pixels.
inline int pointedPixel(int scroll, double pointer, int factor, double ratio) {
  return imagePixel(devicePixel(scroll + pointer, ratio), factor);
}

// The scroll (logical pixels) after a change from factor `from` to `to` that keeps the sheet pixel
// under the pointer under it: the pointer stays over the same place inside that pixel, as near as
// a whole logical pixel of scroll allows, and never over a neighbour when one scroll keeps it.
inline int scrollKeeping(int scroll, double pointer, int from, int to, double ratio) {
  const double sheetPoint = (scroll + pointer) * ratio / from;
  const int nearest = static_cast<int>(std::lround(sheetPoint * to / ratio - pointer));
  const int pixel = pointedPixel(scroll, pointer, from, ratio);
  for (int candidate : {nearest, nearest - 1, nearest + 1})
    if (pointedPixel(candidate, pointer, to, ratio) == pixel) return candidate;
  return nearest;
}

// Logical pixels a picture of `sheetPixels` takes at `factor`: every device pixel covered.
inline int logicalExtent(int sheetPixels, int factor, double ratio) {
  return static_cast<int>(std::ceil(sheetPixels * factor / ratio));
}

}  // namespace window::zoom
