#include "bench/BenchSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"

namespace bench {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "palette-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temp folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string writeSampleSheet(const std::filesystem::path& folder, const std::string& name) {
  using namespace sheet;
  std::vector<std::uint8_t> bytes(kSheetSize);
  writeSheetHeader(bytes.data());
  for (std::size_t i = kPaletteOffset; i < kPixelOffset; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 37);
  for (std::size_t i = kPixelOffset; i < kSheetSize; ++i)
    bytes[i] = static_cast<std::uint8_t>((i / kRowStride) ^ i);
  const std::string path = (folder / name).string();
  SheetFile::writeNew(path, bytes.data(), bytes.size());
  return path;
}

}  // namespace bench
