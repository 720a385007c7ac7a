#pragma once

// The pictures other programs write, made by those programs themselves: ImageMagick's convert and
// Pillow, as the build found them (both Debian packages scripts/install-deps installs), and
// Pillow as a decoder that owes nothing to the program's readers. A peer that is missing, or that
// fails, throws std::runtime_error with one sentence saying which and how to get it: the test
// fails, it is never skipped.

#include <filesystem>
#include <string>
#include <vector>

#include "PictureWriters.h"

namespace cli_test {

// `convert args...` in `directory`.
void imageMagick(const std::vector<std::string>& args, const std::filesystem::path& directory);

// A "P"-mode image of `source`'s size, palette and indices saved by Pillow's `format` writer
// ("BMP" or "PNG") at `out`; `transparency`, when not empty, the alpha of the first entries.
void pillowSave(const std::filesystem::path& source, const std::filesystem::path& out,
                const std::string& format, const std::vector<std::uint8_t>& transparency = {});

// The picture at `path` as Pillow reads it: its indices, the top row first, and the palette
// Pillow gives, as many entries as the file holds.
test_support::IndexedPicture pillowDecode(const std::filesystem::path& path);

}  // namespace cli_test
