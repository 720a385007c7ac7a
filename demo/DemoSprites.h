#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"

namespace demo {

// The two batch tools behind the window's hidden buttons. They work on the editor's sheet buffer
// and new-sheet buffer, and write only inside the start directory:
//   "raw demo/"  source sheets for the recoloured sprite variants
//   "raw/"       the portrait sources, under the same names
//   "release/"   output, which must exist; files in it are replaced
//   "demosprite.bmp"  the blank sheet of "Custom demo sprite"
// An output is never written through a link, and never over the open sheet or a source.
// Failures throw sheet::FileError or sheet::NotASheetError; files written before stay.
class DemoSprites {
 public:
  DemoSprites(sheet::SheetBuffer& sheetBuffer, sheet::SheetBuffer& newSheetBuffer)
      : sheet_(sheetBuffer), newSheet_(newSheetBuffer) {}

  // The sheet open in the editor, which no output may overwrite; empty when none is.
  void setOpenSheet(const std::string& path) { openSheet_ = path; }

  // "Create default demo sprites".
  void standardClick(const std::string& startDirectory);
  // "Custom demo sprite".
  void CustomClick(const std::string& startDirectory);

  void ListFileDir(const std::string& startDirectory, const std::string& dir);
  void clearimage(int width, int height);
  void drawsprite();
  void writesprite(const std::string& startDirectory);

  using PaletteRows = std::array<std::array<std::uint8_t, sheet::kRowSize>, sheet::kPaletteRows>;
  const PaletteRows& paletteBackup() const { return paletteBackup_; }
  const std::string& sourceName() const { return sourceName_; }
  std::int32_t newWidth() const { return newWidth_; }
  std::int32_t newHeight() const { return newHeight_; }

 private:
  sheet::SheetBuffer& sheet_;
  sheet::SheetBuffer& newSheet_;
  PaletteRows paletteBackup_{};
  // The files made from the source in the sheet buffer, named `base` and `ext`, into `release`: a
  // sprite variant for each sprite row's palette, or a portrait for each portrait row's. Rows
  // nobody filled in get none.
  void writeSprites(const std::filesystem::path& release, const std::string& base,
                    const std::string& ext, const std::vector<sheet::FileIdentity>& keep);
  void writePortraits(const std::filesystem::path& release, const std::string& base,
                      const std::string& ext, const std::vector<sheet::FileIdentity>& keep);
  // The files the outputs must not be: the open sheet, and during a run every source.
  std::vector<sheet::FileIdentity> kept(const std::vector<std::string>& sources) const;

  std::string openSheet_;
  std::string sourceName_;
  std::int32_t newWidth_ = 0;
  std::int32_t newHeight_ = 0;
};

}  // namespace demo
