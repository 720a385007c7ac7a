#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/History.h"
#include "sheet/SheetFile.h"

namespace document {

// The history of one sheet kept on disk, so that closing the program (or a crash) does not make
// the last changes permanent. One journal file per sheet, named by a hash of the sheet's
// canonical path, in the user's state folder.
//
// Layout, all integers little-endian:
//
//   file header
//        0   8  magic "PALHIST1"
//        8   4  size of the canonical path that follows the header
//       12   4  zero
//       16   8  the sheet's device
//       24   8  the sheet's inode
//       32   8  checksum: XXH3 of bytes 0..31 and the path, seeded with 0
//       40   n  the sheet's canonical path
//   then records, each
//        0   4  magic "STEP"
//        4   4  payload size
//        8   8  checksum: XXH3 of the payload seeded with bytes 0..7 read as a 64-bit integer
//       16      payload
//                  0  1  kind: 1 an edit, 2 a change made outside the editor, 3 a move
//                  1  3  zero
//                  4  4  edit or outside change: the index the step takes (steps from there on
//                        are dropped); move: the new position
//                  8  8  content hash of the whole sheet after the record
//                 16  4  name size
//                 20  n  name, UTF-8
//               20+n     the step's runs as History encodes them (none for a move)
//
// Records are appended one at a time, each after the sheet's commit has succeeded; a record cut
// short or failing its checksum (a crash while appending) ends the journal there and is dropped.
// The journal is matched to the sheet by the content hash of its last record.
//
// Nothing here throws: the sheet is the user's data and the history only a help, so a journal
// that cannot be written leaves editing going on, and `problem()` says why once.
class HistoryJournal {
 public:
  static constexpr std::uint64_t kDefaultCap = 64ull << 20;

  enum class Opened {
    // No journal, or an empty one: the history starts here.
    Fresh,
    // The journal matched the sheet: its steps are in the history.
    Loaded,
    // The sheet is not what the journal's last record left: the journal was set aside under a
    // new name and the history starts here.
    Restarted,
  };

  HistoryJournal() = default;
  ~HistoryJournal();
  HistoryJournal(const HistoryJournal&) = delete;
  HistoryJournal& operator=(const HistoryJournal&) = delete;

  // $XDG_STATE_HOME/palette-editor/history, or ~/.local/state/palette-editor/history when the
  // variable is unset or not absolute.
  static std::string defaultFolder();
  // The journal of the sheet at `canonicalPath` inside `folder`.
  static std::string journalPath(const std::string& folder, const std::string& canonicalPath);

  // Opens or creates the sheet's journal and fills `history` from it when it matches
  // `sheetHash`. `history` is cleared first.
  Opened open(const std::string& folder, const std::string& canonicalPath,
              sheet::FileIdentity identity, std::uint64_t sheetHash, History& history);
  void close();

  // Appends the record of history step `step` (an edit or an outside change).
  void appendStep(History& history, std::size_t step, std::uint64_t hashAfter);
  // Appends a move of the position (an undo or redo).
  void appendMove(History& history, std::uint64_t hashAfter);

  void setCap(std::uint64_t bytes) { cap_ = bytes; }
  // Empty while the journal is being written; otherwise why it is not.
  const std::string& problem() const { return problem_; }
  const std::string& path() const { return path_; }
  // Where the last set-aside journal went; empty when none was set aside.
  const std::string& setAsidePath() const { return setAside_; }

 private:
  void fail(const std::string& why);
  bool append(const std::vector<std::uint8_t>& record, History& history);
  // Writes the whole history to a new file and renames it over the journal.
  bool rewrite(History& history, std::uint64_t hashAfter);
  std::vector<std::uint8_t> header() const;
  void rememberJournal();

  int fd_ = -1;
  std::string path_;
  std::string canonical_;
  sheet::FileIdentity identity_{};
  std::uint64_t knownSize_ = 0;
  // The journal file the descriptor has open.
  std::uint64_t journalDevice_ = 0;
  std::uint64_t journalInode_ = 0;
  std::uint64_t lastHash_ = 0;
  std::uint64_t cap_ = kDefaultCap;
  std::string problem_;
  std::string setAside_;
};

}  // namespace document
