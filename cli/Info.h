#pragma once

#include <cstdint>
#include <string>

#include "sheet/SheetFile.h"

namespace cli {

// What `info` tells about a sheet: its length, the layout constants it is addressed by, which
// palette rows its pixels use, every used entry with its pixel count, and the palette as hex.
// `buffer` holds the sheet as read; `fileLength` is the file's length on disk.
std::string infoText(const std::string& path, const sheet::SheetBuffer& buffer,
                     std::uint64_t fileLength);
// The same as one JSON object. "path" is always valid UTF-8, each ill-formed part of the name
// replaced by U+FFFD; a name that is not UTF-8 has its bytes in "path_bytes" as well.
std::string infoJson(const std::string& path, const sheet::SheetBuffer& buffer,
                     std::uint64_t fileLength);

}  // namespace cli
