#pragma once

#include <cstdint>

namespace editor {

// The palette grid as the window draws it and the editor reads it: 16 x 16 cells at a pitch of
// 12 pixels, entry i in column i & 15 and row i >> 4. The picture is one pixel larger than the
// cells; that last pixel line belongs to no cell.
inline constexpr int kCellPitch = 12;
inline constexpr int kGridCells = 16;
inline constexpr int kGridExtent = kCellPitch * kGridCells;  // 192
inline constexpr int kGridPictureSize = kGridExtent + 1;     // 193
inline constexpr int kCellCentre = kCellPitch / 2;

// The entry under grid pixel (x, y), truncated to a byte as the index is one: a press on the last
// pixel line wraps to row 0.
constexpr std::uint8_t cellAt(int x, int y) {
  return static_cast<std::uint8_t>((y / kCellPitch) * kGridCells + x / kCellPitch);
}

constexpr bool onCell(int x, int y) {
  return x >= 0 && x < kGridExtent && y >= 0 && y < kGridExtent;
}

// Top-left corner of entry i's cell.
constexpr int cellLeft(std::uint8_t index) { return kCellPitch * (index & 15); }
constexpr int cellTop(std::uint8_t index) { return kCellPitch * (index >> 4); }

}  // namespace editor
