// RunJournal: the change ledger's twin on disk, gridlog.jnl in the game directory, so that a
// run that dies without unwinding (kill -9, a crash, the machine's power) loses nothing: the
// next start reads it and puts back what the dead run left changed.
//
// It watches the ledger. Right before the run's first change of a game file it creates the
// journal (exclusively, never through a link) with the run's settings, and before each change
// it appends the records of the entries concerned, all that is needed to undo them, and makes
// them durable: one fsync per phase (the whole field's cars in one append), the directory
// synced with the journal's creation and after a backup rename, before the event's copy takes
// the original's name. A record is written once per entry: what the change has come to is read
// from the disk by the undo, which passes over a change that never began.
//
// When the restore has put everything back the journal is deleted; when a file could not be
// put back, the journal is replaced whole by one that holds only what is not yet undone, so
// that a later start never writes again into a file already put back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/game_names.h"
#include "format/journal_format.h"
#include "platform/console.h"
#include "platform/durable.h"
#include "session/change_ledger.h"

namespace gridlog {

constexpr const char* journalFileName = game_names::journalFileName;
constexpr const char* lostRecordsFileName = game_names::lostRecordsFileName;

// The journal's record of a ledger entry.
journal_format::Record journalRecordOf(const LedgerEntry& entry);
// The records of the entries, each replaced file's copy included once it is known.
std::vector<journal_format::Record> recordsOf(const std::vector<LedgerEntry>& entries);

class RunJournal final : public ChangeWatcher {
 public:
  // The settings that the header carries and the console for the journal's own message. Until
  // this is called nothing is ever written.
  void prepare(Console& console, journal_format::Header header);
  // Another watcher, told after the journal (tests watch the ledger too).
  void chain(ChangeWatcher* next) { next_ = next == this ? nullptr : next; }

  void aboutToChange(const ChangeLedger& ledger, std::size_t first, std::size_t count) override;
  void changed(const ChangeLedger& ledger, std::size_t first, std::size_t count) override;

  // The game has started: its process id and start time, for the next start to tell whether it
  // still runs. Called while the game runs, so a failure waits for the game's end.
  void gameStarted(std::uint32_t pid);
  // After the game: ends the run when the launch could not be written down.
  void checkAfterGame();

  // The journal that an earlier run left: settle() then deletes it, or replaces it with what is
  // still not put back.
  void adoptEarlier(Console& console, journal_format::Header header);

  // True while a journal stands in the directory for this run (or the earlier one it undoes):
  // a file not put back is then tried again by the next start.
  bool active() const { return !settled_ && (file_.has_value() || rewritten_); }

  // After the undo: the records of what was given up for good appended to gridlog.lost (which
  // no run reads as a journal or deletes), then the journal deleted when nothing is left to
  // undo, or replaced by one that holds only `notPutBack`; left as it stands when the undo's
  // changes could not be synced (`restoreSynced` false). False, with a message, when it could
  // not be brought up to date.
  bool settle(const std::vector<LedgerEntry>& notPutBack, bool restoreSynced = true,
              const std::vector<LedgerEntry>& givenUp = {});

 private:
  void append(const std::vector<journal_format::Record>& records, bool sync);
  [[noreturn]] void fail(int error);

  Console* console_ = nullptr;
  ChangeWatcher* next_ = nullptr;
  std::optional<journal_format::Header> header_;
  std::optional<durable::AppendFile> file_;
  bool rewritten_ = false;
  bool settled_ = false;
  bool changeBegun_ = false;
  int launchError_ = 0;
  std::size_t journaled_ = 0;  // the entries [0, journaled_) have their records
  std::vector<std::size_t> backupsSynced_;
  std::vector<std::size_t> copiesRecorded_;
  std::uint32_t nextSerial_ = 1;  // the header is frame 0
};

}  // namespace gridlog
