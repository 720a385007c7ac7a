#pragma once

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

namespace document {

// The sheet is being changed by another program of ours that holds its lock longer than we wait.
// The text is the one sentence a user sees: "SHEET: being changed by another program (pid N);
// try again". Nothing was read for an edit and nothing was written.
class SheetBusy : public std::runtime_error {
 public:
  SheetBusy(const std::string& sheetPath, long pid);
  // The holder's process id, or 0 when the lock file did not say.
  long pid() const { return pid_; }
  // The sentence without the path: "being changed by another program (pid N); try again".
  const std::string& reason() const { return reason_; }

 private:
  long pid_;
  std::string reason_;
};

// The one advisory lock per sheet that the window, palette-tool and the demo tools take before
// they read the sheet for a change, and hold across the read, the journal's record and the
// sheet's write. Opening a sheet takes it too while it reads the sheet and its journal, so what
// it loads is one consistent state.
//
// It is a flock on a lock file of its own beside the sheet's journal, never on the journal (which
// is replaced by rename when it is rewritten, so a lock on it would stay behind on the old file)
// nor only on the sheet (which a program that does not know our journal may lock as well). The
// holder writes its process id into the file, so a program that gives up can say who holds it.
//
// Holds nest: an undo of many steps takes the lock once, each step's cycle again.
class SheetLock {
 public:
  // How long a command waits for another program's lock before it gives up.
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  SheetLock() = default;
  ~SheetLock();
  SheetLock(const SheetLock&) = delete;
  SheetLock& operator=(const SheetLock&) = delete;

  // Uses the lock file at `lockPath` from now on, creating it when needed. A lock file that
  // cannot be made (a read-only state folder) leaves the sheet unlocked, as it was before locks
  // existed; `attached()` tells.
  void attach(const std::string& lockPath);
  void detach();
  bool attached() const { return fd_ >= 0; }

  // Takes the lock for `sheetPath`, waiting up to `wait` for another holder to let go; throws
  // SheetBusy when it does not. A zero wait tries once.
  void acquire(const std::string& sheetPath, std::chrono::milliseconds wait);
  void release() noexcept;
  bool held() const { return depth_ > 0; }

  // Whether another program holds the lock now, without waiting or taking it.
  bool busyElsewhere() const;

  // Holds the lock for one scope.
  class Hold {
   public:
    Hold(SheetLock& lock, const std::string& sheetPath, std::chrono::milliseconds wait)
        : lock_(lock) {
      lock_.acquire(sheetPath, wait);
    }
    // Takes over a lock already acquired.
    Hold(SheetLock& lock, std::adopt_lock_t) : lock_(lock) {}
    ~Hold() { lock_.release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    SheetLock& lock_;
  };

 private:
  long holderPid() const;

  int fd_ = -1;
  int depth_ = 0;
};

}  // namespace document
