// ChangeLedger: what the run is changing in the game directory, entry by entry, so that every
// way out puts back exactly that, and so that each change can be written down before it begins.
//
// Each entry is plain data (host paths as the run resolved them, bytes as read, a few flags):
// nothing in it points into the run's memory, so an entry can be written to disk as it stands
// and read back by a later run. A step adds its entry with all that is needed to undo the
// change, tells the ledger's watcher that the change is about to begin, makes it, and tells the
// watcher that it is made. The undo (cars/restore.h) takes the entries in the restore's order:
// the package first, then the track text, the race CFG file and the cars, as they were added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/game.h"
#include "format/game_names.h"
#include "format/journal_format.h"

namespace gridlog {

constexpr int maxCars = 40;

// A game file (the track text, the race CFG file) that the event's copy replaces: the original
// goes to its backup, the copy is written to a temporary file and then takes the original's
// exact host name.
struct ReplacedFile {
  std::string dosName;           // as the run built it, for the messages
  std::string hostName;          // the exact host name of the original, and the name the copy takes
  bool originalExisted = false;  // false: the track had no text file before the run
  // The original is a symbolic link (a league's shared file, say): the backup is then that
  // link, and only a link may come back in its place. Otherwise only a regular file may.
  bool originalIsLink = false;
  std::string backupHostName;
  // A backup that no journal names stood there before this run (an earlier run's, or the
  // driver's own): it is taken as the original, and the file under the original's name is the
  // driver's, kept under keptOriginalHostName (the first free of the backup's name with ".old"
  // for ".bak") before the copy takes the name. No undo renames it back or deletes it.
  bool backupWasThere = false;
  std::string keptOriginalHostName;
  std::string copyTemporaryHostName;  // the first free of hostName's temporary names (format/game_names.h)
  // What makes the original itself (the earlier run's backup where that is taken as the
  // original), and its content: the undo renames back only that file, and checks it after.
  journal_format::FileId originalId;
  std::optional<journal_format::Content> originalContent;  // none: a journal of the previous release
  // The event's copy, known once it is created: only that file is deleted from the name.
  std::uint64_t copyInode = 0;
  std::uint64_t copyInodeHigh = 0;  // the high half of Windows' 128-bit file id
  std::optional<journal_format::Content> copyContent;

  // How far the change has come (each set once the host call that makes it has returned).
  // The file under the original's name was moved out of the way (renamed to the backup, or
  // kept as ".old" beside a backup that was there): the backup comes back under the name.
  bool originalMoved = false;
  bool keptAsOld = false;         // the file under the original's name stands under keptOriginalHostName
  bool temporaryCreated = false;  // the temporary file exists (the copy being written to it)
  bool copyInPlace = false;       // the copy has taken hostName
};

// A car file that receives the event's mandated setup values: its own 32 bytes as read.
struct PreparedCar {
  std::string dosName;
  std::string hostName;
  std::array<std::uint8_t, game::carSetupValuesSize> ownValues{};  // offsets 31 to 62
  journal_format::FileId id;  // the car file itself: only that file is written back
  // What the run writes there: a car that holds neither these nor its own values is no longer
  // the file the run changed. None: a journal of the previous release.
  std::optional<std::array<std::uint8_t, game::carSetupValuesSize>> mandatedValues;
  bool writeBegun = false;  // from the first write on, the own values must go back
};

// The results package this run writes: to a temporary file in the current directory, renamed
// over the announced name when complete. Until then the unfinished file is deleted on every
// way out: a package that the driver is told to send must be complete.
struct CreatedPackage {
  std::string dosName;   // the announced name
  std::string hostName;  // the announced name as it stands on the host
  std::string temporaryHostName;
  bool temporaryCreated = false;
  bool complete = false;  // renamed over the announced name: nothing left to undo
};

using LedgerEntry = std::variant<ReplacedFile, PreparedCar, CreatedPackage>;

class ChangeLedger;

// Told before each change of a game file begins and after it is made (the journal writes the
// entries to disk and makes them durable in between). Entries [first, first + count) are the
// ones concerned; a step that changes several files in one phase (the cars) tells them at
// once. Either call may end the run (a journal that cannot be written): the entries are then
// in the ledger already, and the undo passes over what never began.
class ChangeWatcher {
 public:
  virtual ~ChangeWatcher() = default;
  virtual void aboutToChange(const ChangeLedger& ledger, std::size_t first, std::size_t count) = 0;
  virtual void changed(const ChangeLedger& ledger, std::size_t first, std::size_t count) = 0;
};

class ChangeLedger {
 public:
  // Adds an entry and returns its index, which stays valid for the rest of the run.
  std::size_t add(LedgerEntry entry) {
    entries_.push_back(std::move(entry));
    return entries_.size() - 1;
  }

  template <typename Entry>
  Entry& at(std::size_t index) {
    return std::get<Entry>(entries_[index]);
  }
  template <typename Entry>
  const Entry& at(std::size_t index) const {
    return std::get<Entry>(entries_[index]);
  }

  // The last entry of this kind, if any.
  template <typename Entry>
  std::optional<std::size_t> findLast() const {
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (std::holds_alternative<Entry>(entries_[i])) return i;
    }
    return std::nullopt;
  }

  const std::vector<LedgerEntry>& entries() const { return entries_; }

  // The recorded inodes tell the files apart: true for the run's own ledger and for a journal
  // whose header names this very directory on a file system that keeps inode numbers. False,
  // the undo checks each file by its content alone.
  bool inodesTrusted() const { return inodesTrusted_; }
  void setInodesTrusted(bool trusted) { inodesTrusted_ = trusted; }
  // False for a journal of the previous release, which recorded no content and no copy: its
  // undo works as that release's did, confined to the game directory.
  bool contentRecorded() const { return contentRecorded_; }
  void setContentRecorded(bool recorded) { contentRecorded_ = recorded; }
  bool empty() const { return entries_.empty(); }
  // The undo has taken every entry: each was put back, passed over, or kept as not put back.
  void clear() { entries_.clear(); }

  // An entry that the undo could not put back (it is named on the screen): kept, so that what
  // is not yet undone can be written down for a later run, and never undone again in this one.
  void keepNotPutBack(LedgerEntry entry) { notPutBack_.push_back(std::move(entry)); }
  const std::vector<LedgerEntry>& notPutBack() const { return notPutBack_; }
  // An entry given up for good (its file is no longer the one the run changed, its backup is
  // gone): never tried again, but what it holds (a car's own values above all) is kept aside.
  void keepGivenUp(LedgerEntry entry) { givenUp_.push_back(std::move(entry)); }
  const std::vector<LedgerEntry>& givenUp() const { return givenUp_; }

  void aboutToChange(std::size_t first, std::size_t count = 1) const {
    if (watcher_ != nullptr) watcher_->aboutToChange(*this, first, count);
  }
  void changed(std::size_t first, std::size_t count = 1) const {
    if (watcher_ != nullptr) watcher_->changed(*this, first, count);
  }
  void setWatcher(ChangeWatcher* watcher) { watcher_ = watcher; }
  ChangeWatcher* watcher() const { return watcher_; }

 private:
  std::vector<LedgerEntry> entries_;
  std::vector<LedgerEntry> notPutBack_;
  std::vector<LedgerEntry> givenUp_;
  ChangeWatcher* watcher_ = nullptr;  // not owned; none in most tests
  bool inodesTrusted_ = true;
  bool contentRecorded_ = true;
};

}  // namespace gridlog
