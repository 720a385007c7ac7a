#pragma once

// Fixtures shared by the document tests: a sheet in a fresh temporary folder, editors on it with
// their journals kept in that folder, and another program that writes the sheet behind their
// backs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "document/SheetDocument.h"
#include "sheet/Palette.h"

namespace document::test {

using sheet::test::Bytes;

// One editor: its buffer and the document working through it. Not movable, as the document
// keeps a reference to the buffer.
struct Editor {
  explicit Editor(SheetDocument::Options options) : document(buffer, std::move(options)) {}
  sheet::SheetBuffer buffer;
  SheetDocument document;
};

class DocumentTest : public sheet::test::TempDirTest {
 protected:
  void SetUp() override;

  // Journals in the test's own folder.
  SheetDocument::Options options() const;
  // An editor with the sheet open.
  std::unique_ptr<Editor> openEditor() const { return openEditor(options()); }
  std::unique_ptr<Editor> openEditor(SheetDocument::Options options) const;

  Bytes sheetBytes() const { return sheet::test::readFileBytes(sheet_); }
  void writeSheetBytes(const Bytes& bytes) const { sheet::test::writeFileBytes(sheet_, bytes); }
  // Another program writes `bytes` at `offset` of the sheet, in place.
  void writeOutside(std::size_t offset, const Bytes& bytes) const;

  // The journal of the sheet, and every file in the journal folder but the lock files, sorted by
  // name.
  std::string journalFile() const;
  std::vector<std::filesystem::path> journalFolderFiles() const;

  std::string sheet_;
  std::filesystem::path journals_;
};

// A slider move: entry `index` takes `colour`, one step of its own outside a gesture.
void setColour(SheetDocument& document, std::uint8_t index, sheet::DisplayColor colour);
std::string colourStepName(std::uint8_t index);

}  // namespace document::test
