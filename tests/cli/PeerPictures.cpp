#include "PeerPictures.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "ToolRunner.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (const std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    text += pair;
  }
  return text;
}

std::vector<std::uint8_t> bytesOf(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::runtime_error("Pillow's decoder printed an odd hex string");
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

ToolRun checked(const std::string& peer, const std::string& program,
                const std::vector<std::string>& args, const fs::path& directory,
                const std::string& missing) {
  if (program.empty() || !fs::exists(program)) throw std::runtime_error(missing);
  ToolRun run = runProgram(program, args, directory);
  if (run.status != 0)
    throw std::runtime_error(peer + " failed (status " + std::to_string(run.status) +
                             "): " + run.err);
  return run;
}

ToolRun pillow(const std::vector<std::string>& args, const fs::path& directory) {
  std::vector<std::string> all{PILLOW_PEER};
  all.insert(all.end(), args.begin(), args.end());
  return checked("Pillow", PEER_PYTHON, all, directory,
                 "python3 is not installed: scripts/install-deps installs it with python3-pil");
}

}  // namespace

void imageMagick(const std::vector<std::string>& args, const fs::path& directory) {
  checked("ImageMagick's convert", PEER_CONVERT, args, directory,
          "ImageMagick's convert is not installed: scripts/install-deps installs imagemagick");
}

void pillowSave(const fs::path& source, const fs::path& out, const std::string& format,
                const std::vector<std::uint8_t>& transparency) {
  std::vector<std::string> args{"save", source.string(), out.string(), format};
  if (!transparency.empty()) args.push_back(hexOf(transparency));
  pillow(args, out.parent_path());
}

test_support::IndexedPicture pillowDecode(const fs::path& path) {
  const ToolRun run = pillow({"decode", path.string()}, path.parent_path());
  std::istringstream lines(run.out);
  std::string word, mode, palette, indices;
  test_support::IndexedPicture p;
  lines >> word >> p.width >> p.height >> word >> mode >> word >> palette >> word >> indices;
  if (!lines || mode != "P")
    throw std::runtime_error("Pillow reads " + path.filename().string() +
                             " as no indexed picture: " + run.out.substr(0, 80));
  p.indices = bytesOf(indices);
  const std::vector<std::uint8_t> entries = bytesOf(palette);
  for (std::size_t i = 0; i + 2 < entries.size(); i += 3)
    p.palette.push_back({entries[i], entries[i + 1], entries[i + 2]});
  return p;
}

}  // namespace cli_test
