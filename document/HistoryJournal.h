#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/History.h"
#include "sheet/SheetFile.h"

namespace document {

// The history of one sheet kept on disk, written ahead of the sheet: a change's record reaches
// the disk before the change reaches the sheet, so that a crash at any instant leaves a state
// the next open can name, and repair when the sheet was caught half written. One journal file
// per sheet, named by a hash of the sheet's canonical path, in the user's state folder.
//
// Layout, all integers little-endian:
//
//   file header
//        0   8  magic "PALHIST2" ("PALHIST1": the first version, read and written anew;
//                 "PALHIST3": a journal that begins with a start record, which an earlier
//                 version would cut off, and so sets aside instead; "PALHIST4": a journal
//                 holding a step of a group, whose id an earlier version would take for the
//                 step's runs and cut the journal off there, and so sets it aside instead; it
//                 may begin with a start record too)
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
//                  0  1  kind: 1 an edit, 2 a change made outside the editor, 3 a move, 4 a name,
//                        5 a drop, 6 a start: the first record of a sheet's history begun
//                        when a program of ours made the sheet, its name the history's first
//                        row ("Made from knight.png")
//                  1  1  flags: 1 the step belongs to a group, whose id follows the name (an
//                        edit alone); a record with any other flag is not ours
//                  2  2  zero
//                  4  4  edit or outside change: the index the step takes (steps from there on
//                        are dropped); move: the new position; name: the step it names; drop:
//                        the gesture's step, which goes, bringing back the steps it dropped;
//                        start: 0
//                  8  8  content hash of the whole sheet after the record
//                 16  8  content hash of the whole sheet before the record (not in the first
//                        version, whose payload goes on here with the name size)
//                 24  4  name size
//                 28  n  name, UTF-8
//               28+n  8  with flag 1: the group's id, never 0
//             28+n(+8)   the step's runs as History encodes them (none for a move or a name)
//
// A gesture (a drag of a slider) writes the sheet many times as one step: each of its writes is
// preceded by an edit record of the same index holding the step's runs so far, which replaces
// the one before it; a gesture that brings the bytes back to where they started ends with a drop
// of its step. A record cut short or failing its checksum (a crash while appending) ends
// the journal there and is cut off.
//
// What must reach the disk before the sheet is written is what puts the sheet back, as in
// SQLite's rollback journal: the values the gesture's bytes held before it. The first record of a
// step is flushed (fdatasync) before its write. A later write of the same gesture whose runs lie
// inside the bytes of records of it flushed already is appended without a flush, still before
// its write: whatever of it the disk keeps, the flushed records put every byte the gesture
// changed back as it was before the gesture. A later write reaching a byte outside them is
// flushed again; a drop never is, as it changes no byte against the gesture's start, and a
// gesture goes on through its drops (its next write, a step again, starts from where the drop
// left the sheet). The end of the gesture flushes what is left (`endGesture`). A power cut in
// the middle of a drag can therefore leave any mix of the drag's writes in the sheet, and any
// run of its unflushed records after the flushed ones, the last perhaps cut short: the caller
// settles it against the tail as below, or against the gesture's start (`gestureStart`).
//
// A journal takes "PALHIST4" with its first step of a group: an empty one has its header written
// anew in place (there is nothing in it to lose), one holding records is written anew beside its
// name and renamed to it, as the cap's rewrites are. A record of a group is read in a journal of
// "PALHIST2" or "PALHIST3" all the same; only an earlier version needs telling.

// Reading holds the last record back (`tail`): only the sheet tells whether its change reached
// the file. The caller compares the sheet's hash with the record's hashes and takes the record,
// drops it (its change never reached the sheet), or puts the sheet back as it was before it.
//
// A journal file larger than the cap is written anew without its oldest steps.
//
// Nothing here throws: the sheet is the user's data and the history only a help, so a journal
// that cannot be written leaves editing going on, and `problem()` says why once.
class HistoryJournal {
 public:
  static constexpr std::uint64_t kDefaultCap = 64ull << 20;

  enum class RecordKind : std::uint8_t {
    Edit = 1,
    Outside = 2,
    Move = 3,
    Name = 4,
    Drop = 5,
    Start = 6
  };

  // The last record read, not yet in the history.
  struct Tail {
    RecordKind kind = RecordKind::Edit;
    std::size_t position = 0;
    std::uint64_t hashAfter = 0;
    // Unknown in a journal of the first version.
    std::optional<std::uint64_t> hashBefore;
    std::string name;
    std::uint64_t runsAt = 0;
    std::uint32_t runsSize = 0;
    std::uint32_t changedBytes = 0;
    GroupId group = 0;
    // The record before it, when that was an earlier write of the same gesture's step: the step's
    // runs as that write left them.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> earlierRuns;
  };

  HistoryJournal() = default;
  ~HistoryJournal();
  HistoryJournal(const HistoryJournal&) = delete;
  HistoryJournal& operator=(const HistoryJournal&) = delete;

  // $XDG_STATE_HOME/palette-editor/history, or ~/.local/state/palette-editor/history when the
  // variable is unset or not absolute.
  static std::string defaultFolder();
  // The journal of the sheet at `canonicalPath` inside `folder`, and the sheet's lock file.
  static std::string journalPath(const std::string& folder, const std::string& canonicalPath);
  static std::string lockPath(const std::string& folder, const std::string& canonicalPath);

  // Opens or creates the sheet's journal (the folder too) and reads it into `history`, which is
  // cleared first; the last record is held in `tail()`. The caller holds the sheet's lock.
  void open(const std::string& folder, const std::string& canonicalPath,
            sheet::FileIdentity identity, History& history);
  // Opens or creates the journal of a sheet just made, for `begin` to follow at once: nothing of
  // it is read, as begin sets aside any journal that holds more than an empty header of ours.
  void openForNew(const std::string& folder, const std::string& canonicalPath,
                  sheet::FileIdentity identity, History& history);
  void close();
  // Whether records are being appended: false when the journal could not be opened or a write
  // failed (`problem()` says why). The steps already in it can still be read.
  bool writable() const;

  // Reads what another program appended since the last read into `history`, holding the last
  // record back as `open` does; when another program wrote the journal anew, reads all of it
  // into a cleared history. True when anything was read. The caller holds the sheet's lock.
  bool catchUp(History& history);

  const std::optional<Tail>& tail() const { return tail_; }
  // Takes the tail into the history.
  void takeTail(History& history);
  // Cuts the tail off the journal: its change is not in the sheet.
  void dropTail();
  // Puts `sheet` (a sheet torn by the tail's change) back as it was before the tail, when the
  // journal can: true when the result hashes to the tail's hash before. A later write of a
  // gesture is undone from the bytes before the gesture that all its records hold, then the
  // write before it put back, so that any mix of the gesture's writes comes back whole.
  bool restoreBeforeTail(std::vector<std::uint8_t>& sheet, const History& history);
  // When the tail is a later write of a gesture: the hash of the sheet before the gesture's first
  // write.
  std::optional<std::uint64_t> gestureStart() const;
  // Cuts the tail and every earlier record of its gesture off the journal and takes the
  // gesture's step out of `history`, the steps it dropped back: the sheet holds what it held
  // before the gesture.
  void dropGesture(History& history);

  // Whether the journal holds any record, and the hash of the sheet after the last one taken.
  bool hasRecords() const { return hasRecords_; }
  std::uint64_t lastHash() const { return lastHash_; }
  bool firstVersion() const { return firstVersion_; }

  // Moves the journal aside under a new name and starts an empty one: the sheet is not what it
  // left. `setAsidePath()` names where it went.
  void setAside();
  // Begins the history of a sheet just made, whose hash is `hash`, with a start record naming
  // `firstRow`: a journal that holds any record is set aside first. `history` is cleared.
  void begin(std::string_view firstRow, std::uint64_t hash, History& history);
  // The first row of the history when it began with a start record, and its steps since are
  // all there; empty otherwise.
  const std::string& startRow() const { return start_; }
  // Writes the history anew in the current version, every step's runs copied.
  void rewrite(History& history, std::uint64_t hash);
  // Makes the journal one whose records may name a group ("PALHIST4"), before the first such
  // step is appended: false when it cannot be made one, and is then no longer written. The
  // caller holds the sheet's lock and has caught up first.
  bool takeGroups(History& history, std::uint64_t hash);
  bool takesGroups() const { return grouped_; }

  // Appends a record and makes it reach the disk (fdatasync) before returning, unless it is a
  // later write of a gesture whose bytes before it are on the disk already (see above); the
  // record is then the tail, taken into the history once the sheet holds its change (`takeTail`)
  // or cut off when the sheet's write failed and was undone (`dropTail`). An edit's or an
  // outside change's record returns where its runs are; nothing when the journal is not being
  // written. An edit of a group (`group` not 0) needs a journal that takes groups
  // (`takeGroups`). The caller holds the sheet's lock and has caught up first.
  std::optional<std::uint64_t> appendStep(StepKind kind, std::size_t index,
                                          std::uint64_t hashBefore, std::uint64_t hashAfter,
                                          std::string_view name, std::span<const std::uint8_t> runs,
                                          GroupId group = 0);
  bool appendMove(std::size_t position, std::uint64_t hashBefore, std::uint64_t hashAfter);
  bool appendName(std::size_t step, std::string_view name, std::uint64_t hash);
  // A gesture's write that brought its bytes back: its step `index` goes.
  bool appendDrop(std::size_t index, std::uint64_t hashBefore, std::uint64_t hashAfter);
  // The gesture is over: the records appended without a flush reach the disk, and the next
  // gesture's first record will be flushed whatever it changes. False when the flush fails; the
  // journal is then no longer written.
  bool endGesture();
  // The journal is read whole anew at the next catch-up: what this program last wrote is in
  // doubt.
  void rereadAll() { rereadAll_ = true; }
  // Past the cap, writes the journal anew without the oldest steps (and the newest undone ones)
  // until it fills three quarters of it; `history` loses them too.
  void keepUnderCap(History& history);
  bool overCap() const { return writable() && knownSize_ > cap_; }

  // The runs of a stored step; empty when they cannot be read.
  std::vector<std::uint8_t> readRuns(std::uint64_t at, std::uint32_t size) const;

  void setCap(std::uint64_t bytes) { cap_ = bytes; }
  // Empty while the journal is being written; otherwise why it is not.
  const std::string& problem() const { return problem_; }
  const std::string& path() const { return path_; }
  // Where the last set-aside journal went; empty when none was set aside.
  const std::string& setAsidePath() const { return setAside_; }

 private:
  void fail(const std::string& why);
  std::vector<std::uint8_t> header() const;
  // Forgets the journal read before and names the one of the sheet at `canonicalPath`, in
  // `folder`; nothing is opened.
  void reset(const std::string& folder, const std::string& canonicalPath,
             sheet::FileIdentity identity);
  // Closes the journal open, clears `history`, makes the folder and opens the sheet's journal
  // file; false, with the problem said, when either fails.
  bool openFile(const std::string& folder, const std::string& canonicalPath,
                sheet::FileIdentity identity, History& history);
  // Reads records from `knownSize_` to the end of the file.
  void readRecords(History& history);
  // Whether the record `t`, read with `runs`, can follow the history as it stands; an edit's or
  // an outside change's runs are checked, their changed bytes counted into `t`.
  bool fits(Tail& t, std::span<const std::uint8_t> runs, const History& history) const;
  // Writes the history anew, the header saying "PALHIST4" when `grouped`.
  void rewriteAs(History& history, std::uint64_t hash, bool grouped);
  // Writes a record at the end, flushed when `flush` says so.
  bool append(const std::vector<std::uint8_t>& record, bool flush);
  // Appends the record `t` describes, with `runs`, and holds it as the tail.
  bool appendRecord(Tail t, std::span<const std::uint8_t> runs);
  // Opens the file now at the path in place of the one open.
  bool reopen();
  // Takes the record at `at` into the history; `name` is its name, which `t` may not hold.
  void take(const Tail& t, std::uint64_t at, std::string_view name, History& history);
  // The journal's length when its path still names the file the descriptor has open.
  std::optional<std::uint64_t> lengthAtPath() const;
  void rememberJournal();
  // Writes the header alone over the journal, flushed when `flush` says so.
  bool startEmpty(bool flush = true);
  // Renames the journal aside and opens a new one of its name; nothing is written to it.
  bool moveAside();
  // The runs of the record before, when it was an earlier write of the gesture whose step is
  // `index`.
  std::optional<std::pair<std::uint64_t, std::uint32_t>> earlierWriteOf(RecordKind kind,
                                                                        std::size_t index) const;
  // Puts into `sheet` the bytes before the gesture held by each of its records, the tail's too:
  // every byte the gesture changed, as it was before it.
  bool putGestureStart(std::vector<std::uint8_t>& sheet) const;
  // Forgets the gesture the last record taken belonged to.
  void endChain();
  // Whether the record `t`, which follows the last one taken, is a later write of its gesture.
  bool continuesGesture(const Tail& t) const;

  int fd_ = -1;
  std::string folder_;
  std::string path_;
  std::string canonical_;
  sheet::FileIdentity identity_{};
  // The length of the journal as far as it has been read or written.
  std::uint64_t knownSize_ = 0;
  // Where the last record appended by this journal begins.
  std::uint64_t lastAppendAt_ = 0;
  // The journal file the descriptor has open.
  std::uint64_t journalDevice_ = 0;
  std::uint64_t journalInode_ = 0;
  std::optional<Tail> tail_;
  // Where the tail's record begins.
  std::uint64_t tailAt_ = 0;
  // The last record taken into the history, for a gesture's next write.
  struct Taken {
    RecordKind kind = RecordKind::Edit;
    std::size_t position = 0;
    std::uint64_t runsAt = 0;
    std::uint32_t runsSize = 0;
  };
  std::optional<Taken> taken_;
  // The gesture the last record taken is a write of: where its first record begins, and the
  // sheet's hash before it.
  struct GestureStart {
    std::uint64_t at = 0;
    std::optional<std::uint64_t> hashBefore;
  };
  std::optional<GestureStart> gestureStart_;
  // The bytes whose values before that gesture are in records of it that this journal flushed,
  // in order and apart; a later write inside them needs no flush of its own.
  std::vector<sheet::ByteRange> durable_;
  // Whether records were appended since the last flush.
  bool unflushed_ = false;
  std::uint64_t lastHash_ = 0;
  bool hasRecords_ = false;
  bool firstVersion_ = false;
  // Whether the header says "PALHIST4": a record may name a group.
  bool grouped_ = false;
  bool broken_ = false;
  bool rereadAll_ = false;
  std::uint64_t cap_ = kDefaultCap;
  std::string problem_;
  std::string setAside_;
  std::string start_;
};

}  // namespace document
