#include "cars/restore.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cars/car_file_io.h"
#include "format/game.h"
#include "format/plain_name.h"
#include "platform/durable.h"
#include "platform/files.h"
#include "session/file_checks.h"
#include "util/format_text.h"
#include "util/host_paths.h"

namespace gridlog {
namespace {

constexpr Message notPutBack{"\nI could not put back '%s': %s.\nPlease check that file.\n"};
// The journal keeps what could not be put back (its car values above all): the next start
// tries again, unless the driver gives them up.
constexpr Message triedAgain{"GRIDLOG tries again at its next start; move gridlog.jnl away to give up these values.\n"};
// The driver's file that stood under a game file's name beside a backup that no journal names:
// it is his, and stays where the run put it.
constexpr Message keptAsOld{"'%s' as it stood before this run is kept as '%s'.\n"};
constexpr Message packageNotDeleted{
    "\nI could not delete the unfinished results package '%s'.\nDo not send it to the Race Directors.\n"};

// Why a file could not be put back, filled into notPutBack.
constexpr Message unfinishedCopyNotDeleted{"the event's unfinished copy could not be deleted"};
constexpr Message copyNotDeleted{"the event's copy could not be deleted"};
constexpr Message carFileCutShort{"the game left it too short to hold its setup values"};
constexpr Message carFileIsPackage{"it is now the results package this run made"};
constexpr Message setupValuesNotWritten{"its setup values could not be written back"};
constexpr Message backupMissing{"its backup is missing"};
constexpr Message backupNotAFile{"its backup is not a file"};
constexpr Message backupNotRenamed{"its backup could not be renamed back"};
constexpr Message noLongerTheFile{"it is no longer the file this run changed"};
constexpr Message notTheOriginal{"its backup is not the original this run kept"};

// Undoes one entry; false when its file could not be put back (named on the screen).
class Undo {
 public:
  Undo(Host& host, files::KeptListings& kept, bool journalKeepsFailures, std::vector<files::FileIdentity> runMade,
       const ChangeLedger& ledger)
      : host_(host),
        kept_(kept),
        journalKeepsFailures_(journalKeepsFailures),
        runMade_(std::move(runMade)),
        inodesTrusted_(ledger.inodesTrusted()),
        contentRecorded_(ledger.contentRecorded()) {}

  // The entry just undone failed for good: trying it again at the next start could do no
  // better, so the journal does not keep it.
  bool takeFailedForGood() { return std::exchange(failedForGood_, false); }

  // Said once the restore's own lines are written: where each kept original of the driver is.
  void tellKeptOriginals() {
    // Where the cursor stands, as the tool's own messages begin.
    if (!keptOriginals_.empty()) host_.console.write("\n");
    for (const auto& [name, old] : keptOriginals_) {
      host_.console.write(formatText(keptAsOld, printableName(name).c_str(), printableName(old).c_str()));
    }
  }

  bool operator()(const CreatedPackage& package) {
    if (package.complete || !package.temporaryCreated || removed(package.temporaryHostName)) return true;
    host_.console.write(formatText(packageNotDeleted, package.temporaryHostName.c_str()));
    return false;
  }

  bool operator()(const ReplacedFile& file) {
    bool putBack = true;
    if (file.temporaryCreated && !removed(file.copyTemporaryHostName)) {
      putBack = reported(file.dosName, unfinishedCopyNotDeleted);
    }
    // The copy is written down before it takes the name: without that record it never did.
    const bool copyInPlace = file.copyInPlace && (!contentRecorded_ || file.copyContent);
    // Where the original waits: under its backup, moved there by this run or taken from an
    // earlier run's backup when the copy replaced it.
    if (file.keptAsOld) keptOriginals_.emplace_back(file.hostName, file.keptOriginalHostName);
    bool originalInBackup = file.originalMoved || (copyInPlace && file.originalExisted && file.backupWasThere);
    if (originalInBackup && !backupReady(file)) return false;
    if (copyInPlace && files::hostFileKind(file.hostName, kept_) != files::HostFileKind::missing) {
      // Only the event's copy leaves the name: a file that took its place during the game is
      // someone's, and the original waits under its backup until the driver has looked.
      if (!isTheCopy(file, originalInBackup)) return givenUp(file.dosName, noLongerTheFile);
      if (!removed(file.hostName)) return reported(file.dosName, copyNotDeleted);
    }
    if (originalInBackup) return renameBack(file) && verified(file) && putBack;
    // There was no original: the track had no text file. A backup that an earlier run left
    // behind comes back under the name, as the rename back does under DOS; only a file may.
    if (!file.originalExisted && file.backupWasThere &&
        files::hostFileKind(file.backupHostName, kept_) == files::HostFileKind::regular &&
        files::hostFileKind(file.hostName, kept_) == files::HostFileKind::missing) {
      if (!isTheOriginal(file)) return givenUp(file.dosName, notTheOriginal);
      return renameBack(file) && verified(file) && putBack;
    }
    return putBack;
  }

  // A car's own setup values exist nowhere but in the ledger (car files are never copied,
  // unlike the track text and the race CFG file, whose originals wait under their backup
  // names), so a failed put-back is tried once more before the file is given up and named.
  // They are written only into the file the run changed (not into a link put in its place, nor
  // into a file that holds neither the mandated values nor its own), and read back after.
  bool operator()(const PreparedCar& car) {
    if (!car.writeBegun) return true;
    if (!isRecordedFile(car.id, car.hostName, inodesTrusted_)) {
      // The game put a link to the package this run made in the car's place, say.
      auto id = files::identityOf(car.hostName);
      const bool package = id && std::find(runMade_.begin(), runMade_.end(), *id) != runMade_.end();
      return givenUp(car.dosName, package ? carFileIsPackage : noLongerTheFile);
    }
    SetupValues own = setupValuesFrom(car.ownValues);
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto file = files::File::openHostReadWrite(car.hostName, kept_);
      auto length = file ? file->length() : std::nullopt;
      // Values written into a file the game cut short would leave a file of neither kind.
      if (length && *length < game::carFileMinimumLength) {
        return reported(car.dosName, carFileCutShort);
      }
      // A car file that is now the package this run made (the game put a link in its place, say):
      // its own values would be written into the package the driver sends.
      auto id = file ? file->id() : std::nullopt;
      if (id && std::find(runMade_.begin(), runMade_.end(), *id) != runMade_.end()) {
        return givenUp(car.dosName, carFileIsPackage);
      }
      // The file opened is the one looked at (nothing changed places in between).
      const std::uint64_t expected = car.id.linkTarget.empty() ? car.id.inode : car.id.targetInode;
      if (id && inodesTrusted_ && expected != 0 && id->inode != expected) return givenUp(car.dosName, noLongerTheFile);
      auto now = file ? setupValuesIn(*file) : std::nullopt;
      // Without trusted inodes the content alone tells the car apart. Where they are trusted the
      // values may be anything (the driver changed his setup in the game's garage) and still
      // his own go back.
      if (now && !inodesTrusted_ && car.mandatedValues && *now != *car.mandatedValues && *now != car.ownValues) {
        return givenUp(car.dosName, noLongerTheFile);
      }
      const bool closed = file && file->close();
      // Synced before the journal that holds these values can go. The values go through a
      // handle that has read nothing, and are read back through another: a FAT driver in user
      // space (fusefat, as a DOSBox disk image is often mounted) writes where a handle's last
      // read ended, whatever offset it is asked for, and would answer the read-back from there.
      if (now && closed && writtenBack(car, own) && readBack(car) == car.ownValues) return true;
    }
    return reported(car.dosName, setupValuesNotWritten);
  }

  // fsync of each directory in which the undo renamed or deleted: the journal that describes
  // those changes may go only once they survive the machine's power loss.
  bool syncChangedDirectories() const {
    bool synced = true;
    for (const auto& directory : changedDirectories_) {
      synced = durable::syncDirectoryOf(host_paths::joined(directory, ".")) && synced;
    }
    return synced;
  }

 private:
  bool reported(const std::string& name, Message fault) {
    host_.console.write(formatText(notPutBack, printableName(name).c_str(), fault.c_str()));
    if (journalKeepsFailures_) host_.console.write(triedAgain);
    return false;
  }

  void changedIn(const std::string& hostName) {
    std::string directory = host_paths::folderOf(hostName);
    if (std::find(changedDirectories_.begin(), changedDirectories_.end(), directory) == changedDirectories_.end()) {
      changedDirectories_.push_back(std::move(directory));
    }
  }

  // A failure that trying again cannot mend: the file is not the one this run changed, or the
  // original it kept is gone.
  bool givenUp(const std::string& name, Message fault) {
    failedForGood_ = true;
    host_.console.write(formatText(notPutBack, printableName(name).c_str(), fault.c_str()));
    return false;
  }

  // The car's own values written into the file the run changed (the handle opened is still
  // that file), synced.
  bool writtenBack(const PreparedCar& car, const SetupValues& own) {
    auto file = files::File::openHostReadWrite(car.hostName, kept_);
    if (!file || !isStillTheCar(car, *file)) return false;
    const bool written = writeSetupValues(*file, own) && file->sync();
    return file->close() && written;
  }

  // The car's setup values as they now stand on the disk, through a handle of their own.
  std::optional<std::array<std::uint8_t, game::carSetupValuesSize>> readBack(const PreparedCar& car) {
    auto file = files::File::openHostReadWrite(car.hostName, kept_);
    if (!file || !isStillTheCar(car, *file)) return std::nullopt;
    auto values = setupValuesIn(*file);
    return file->close() ? values : std::nullopt;
  }

  bool isStillTheCar(const PreparedCar& car, files::File& file) const {
    const std::uint64_t expected = car.id.linkTarget.empty() ? car.id.inode : car.id.targetInode;
    auto id = file.id();
    return !(id && inodesTrusted_ && expected != 0 && id->inode != expected);
  }

  // The car's setup values as they stand in the file now.
  static std::optional<std::array<std::uint8_t, game::carSetupValuesSize>> setupValuesIn(files::File& file) {
    std::array<std::uint8_t, game::carSetupValuesSize> values{};
    if (!file.seek(game::carSetupValuesOffset)) return std::nullopt;
    auto got = file.read(values);
    if (!got || *got != values.size()) return std::nullopt;
    return values;
  }

  // The backup is the original that this run kept: the same file, with the same content.
  bool isTheOriginal(const ReplacedFile& file) const {
    if (!isRecordedFile(file.originalId, file.backupHostName, inodesTrusted_)) return false;
    const bool link = !file.originalId.linkTarget.empty();
    return !file.originalContent || contentOf(file.backupHostName, link) == *file.originalContent;
  }

  // The file under the original's name is the event's copy this run wrote: its inode where
  // inodes are trusted (the game may have written into it: it saves its settings in the race
  // CFG file). Without them, the original's backup passing its content test (checked before)
  // stands for it; where there was no original, the copy's own content does.
  bool isTheCopy(const ReplacedFile& file, bool originalInBackup) const {
    if (!contentRecorded_) return true;   // the previous release's journal: as it was undone then
    if (!file.copyContent) return false;  // the copy never took the name
    if (inodesTrusted_ && file.copyInode != 0) {
      const journal_format::FileId now = fileIdOf(file.hostName);
      return files::hostFileKind(file.hostName, kept_) == files::HostFileKind::regular && now.inode == file.copyInode &&
             now.inodeHigh == file.copyInodeHigh;
    }
    return originalInBackup || contentOf(file.hostName, false) == *file.copyContent;
  }

  // The original is back under its name as it was.
  bool verified(const ReplacedFile& file) {
    if (!file.originalContent) return true;
    const bool link = !file.originalId.linkTarget.empty();
    if (isRecordedFile(file.originalId, file.hostName, inodesTrusted_) &&
        contentOf(file.hostName, link) == *file.originalContent) {
      return true;
    }
    return givenUp(file.dosName, noLongerTheFile);
  }

  // The file is gone: deleted now, or not there to begin with.
  bool removed(const std::string& hostName) {
    if (files::removeHostFile(hostName, kept_)) {
      changedIn(hostName);
      return true;
    }
    return files::hostFileKind(hostName, kept_) == files::HostFileKind::missing;
  }

  // The backup is a regular file (or the link that the original was), there to be renamed
  // back: a directory or a link put in its place during the game never takes the name of the
  // driver's file.
  bool backupReady(const ReplacedFile& file) {
    auto kind = files::hostFileKind(file.backupHostName, kept_);
    if (kind == files::HostFileKind::missing) return givenUp(file.dosName, backupMissing);
    const bool link =
        kind == files::HostFileKind::link && file.originalIsLink && file.originalMoved && !file.backupWasThere;
    if (kind != files::HostFileKind::regular && !link) return givenUp(file.dosName, backupNotAFile);
    if (!isTheOriginal(file)) return givenUp(file.dosName, notTheOriginal);
    return true;
  }

  bool renameBack(const ReplacedFile& file) {
    auto outcome = files::renameHostExact(file.backupHostName, file.hostName, kept_);
    if (outcome == files::RenameOutcome::renamed) {
      changedIn(file.hostName);
      changedIn(file.backupHostName);
      return true;
    }
    // A backup gone since it was looked at cannot come back by trying again.
    if (outcome == files::RenameOutcome::sourceMissing) return givenUp(file.dosName, backupMissing);
    return reported(file.dosName, backupNotRenamed);
  }

  Host& host_;
  files::KeptListings& kept_;
  bool journalKeepsFailures_;
  std::vector<files::FileIdentity> runMade_;  // the packages this run made, whole
  std::vector<std::string> changedDirectories_;
  bool inodesTrusted_;
  bool contentRecorded_;
  bool failedForGood_ = false;
  std::vector<std::pair<std::string, std::string>> keptOriginals_;  // host names: the file's, its .old
};

// The files the run made that stay after it: the packages given their names.
std::vector<files::FileIdentity> filesTheRunMade(const ChangeLedger& ledger) {
  std::vector<files::FileIdentity> made;
  for (const auto& entry : ledger.entries()) {
    const auto* package = std::get_if<CreatedPackage>(&entry);
    if (package == nullptr || !package->complete) continue;
    if (auto id = files::identityOf(package->hostName)) made.push_back(*id);
  }
  return made;
}

}  // namespace

int undoLedger(Host& host, ChangeLedger& ledger) {
  files::KeptListings kept;
  return undoLedger(host, ledger, kept);
}

int undoLedger(Host& host, ChangeLedger& ledger, files::KeptListings& kept, bool journalKeepsFailures, bool* synced) {
  Undo undo(host, kept, journalKeepsFailures, filesTheRunMade(ledger), ledger);
  int failures = 0;
  auto undoEntry = [&](const LedgerEntry& entry) {
    if (std::visit(undo, entry)) return;
    if (undo.takeFailedForGood()) {
      ledger.keepGivenUp(entry);
    } else {
      ledger.keepNotPutBack(entry);
    }
    ++failures;
  };
  // A package that the driver is told to send must be complete: an unfinished one goes first.
  for (const auto& entry : ledger.entries()) {
    if (std::holds_alternative<CreatedPackage>(entry)) undoEntry(entry);
  }
  for (const auto& entry : ledger.entries()) {
    if (!std::holds_alternative<CreatedPackage>(entry)) undoEntry(entry);
  }
  undo.tellKeptOriginals();
  ledger.clear();
  const bool directoriesSynced = undo.syncChangedDirectories();
  if (synced != nullptr) *synced = directoriesSynced;
  return failures;
}

void undoRun(Host& host, SessionState& state) {
  files::KeptListings kept;
  undoRun(host, state, kept);
}

void undoRun(Host& host, SessionState& state, files::KeptListings& kept) {
  state.packageHandle.reset();  // the unfinished package is closed before it is deleted
  bool synced = true;
  state.filesNotPutBack += undoLedger(host, state.changes, kept, state.journal.active(), &synced);
  // The journal follows at once: deleted when everything is back, otherwise holding only what
  // is not yet undone; left as it stands when what was put back could not be made durable.
  if (!state.journal.settle(state.changes.notPutBack(), synced, state.changes.givenUp())) ++state.filesNotPutBack;
}

}  // namespace gridlog
