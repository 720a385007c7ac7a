#include "document/Selection.h"

#include <algorithm>
#include <utility>

namespace document {

bool Selection::contains(std::uint8_t entry) const {
  return std::binary_search(entries_.begin(), entries_.end(), entry);
}

void Selection::select(std::uint8_t entry) {
  current_ = entry;
  anchor_ = entry;
  entries_ = {entry};
}

void Selection::extendTo(std::uint8_t entry) {
  entries_.clear();
  for (int i = std::min(anchor_, entry); i <= std::max(anchor_, entry); ++i)
    entries_.push_back(static_cast<std::uint8_t>(i));
}

void Selection::toggle(std::uint8_t entry) {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), entry);
  if (at != entries_.end() && *at == entry)
    entries_.erase(at);
  else
    entries_.insert(at, entry);
}

void Selection::setEntries(sheet::Selection entries) { entries_ = std::move(entries); }

}  // namespace document
