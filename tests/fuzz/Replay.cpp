/*
 * Runs one input through the sheet check and three readers in turn, each reader in its own try
 * block, so that a refusal by one doesn't keep the input from the next. Only the first reader
 * decides the result.
 */
#include "Replay.h"

#include <algorithm>
#include <stdexcept>

#include "picture/Decoders.h"
#include "picture/Picture.h"
#include "picture/Quantise.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"

namespace fuzz_test {

bool replay(std::span<const std::uint8_t> bytes) {
  // The check gets at most the first kHeaderReadSize bytes, fewer for a shorter input, along with
  // the full size.
  const std::size_t header = std::min<std::size_t>(bytes.size(), sheet::kHeaderReadSize);
  (void)sheet::sheetProblem(bytes.data(), header, bytes.size());
  bool made = true;
  try {
    const picture::Picture p = picture::readPicture(bytes, "corpus.bmp");
    // A wrong size throws a logic_error, which the handler below doesn't catch, so it reaches the
    // caller as a failure and not as a refusal.
    if (picture::sheetBytes(p).size() != sheet::kSheetSize)
      throw std::logic_error("a sheet of another size was made");
  } catch (const picture::PictureError&) {
    made = false;
  }
  try {
    (void)picture::detail::decode(bytes, picture::detail::Sizes::Any);
  } catch (const picture::detail::Refusal&) {
  }
  try {
    (void)picture::readRgbaPicture(bytes, "corpus.bmp");
  } catch (const picture::PictureError&) {
  }
  return made;
}

}  // namespace fuzz_test
