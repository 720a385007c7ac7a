#pragma once

#include <cstdint>

#include "sheet/RangeTools.h"

namespace document {

// What the user has chosen in the palette: one current entry (the framed one, whose colour the
// swatch and the sliders show and the status bar names) and the entries the range tools work on.
// Every way of choosing goes through here, so the two never disagree: a press, a pick with the
// eyedropper or an arrow key chooses one entry, which becomes current, the anchor and the whole
// range; Shift extends the range from the anchor; Ctrl adds or takes away one entry.
class Selection {
 public:
  explicit Selection(std::uint8_t entry = 0) { select(entry); }

  std::uint8_t current() const { return current_; }
  std::uint8_t anchor() const { return anchor_; }
  // Ascending, without repeats; may be empty once Ctrl has taken every entry away.
  const sheet::Selection& entries() const { return entries_; }
  bool contains(std::uint8_t entry) const;

  // One entry: current, anchor and range.
  void select(std::uint8_t entry);
  // The entries from the anchor to `entry`, both included; the current entry stays.
  void extendTo(std::uint8_t entry);
  // Adds `entry` to the range, or takes it away.
  void toggle(std::uint8_t entry);
  // The range becomes `entries` (ascending, without repeats); the current entry stays.
  void setEntries(sheet::Selection entries);

  friend bool operator==(const Selection&, const Selection&) = default;

 private:
  std::uint8_t current_ = 0;
  std::uint8_t anchor_ = 0;
  sheet::Selection entries_;
};

}  // namespace document
