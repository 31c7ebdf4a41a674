#include "event/backup.h"

#include "format/game_names.h"
#include "platform/files.h"
#include "session/file_checks.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {
constexpr Message cannotKeep{
    "\nI could not keep a backup of '%s' as '%s'.\nThe file is left as it was; the game files are put back.\n"};

[[noreturn]] void cannotKeepBackup(Host& host, const std::string& dosPath, const std::string& backupDosPath) {
  host.console.write(formatText(cannotKeep, dosPath.c_str(), backupDosPath.c_str()));
  throw RunEnd::abandonedRun();
}

// A backup that no journal names is taken as the original (it may be an earlier run's), but the
// file under the original's name may be the driver's only copy of his current one: it is kept,
// under the backup's name with ".old" for ".bak", before the event's copy takes its name.
void keepOriginalAsOld(Host& host, ChangeLedger& ledger, std::size_t entry, const std::string& dosPath,
                       files::KeptListings& kept) {
  ledger.aboutToChange(entry);
  auto& file = ledger.at<ReplacedFile>(entry);
  switch (files::renameHostExact(file.hostName, file.keptOriginalHostName, kept)) {
    case files::RenameOutcome::renamed:
      file.keptAsOld = true;
      file.originalMoved = true;  // out of the way: the backup, taken as the original, comes back
      break;
    case files::RenameOutcome::sourceMissing:
      file.originalExisted = false;
      break;
    case files::RenameOutcome::targetExists:
    case files::RenameOutcome::failed:
      cannotKeepBackup(host, dosPath, file.keptOriginalHostName);
  }
  ledger.changed(entry);
}
}  // namespace

std::size_t keepBackup(Host& host, ChangeLedger& ledger, const std::string& dosPath, const std::string& backupDosPath,
                       const std::string& messageName, files::KeptListings& kept) {
  ReplacedFile file;
  file.dosName = messageName;
  // The backup's name first: a directory that must be listed for it is then listed once for
  // both names.
  file.backupHostName = files::resolveDosPath(backupDosPath, kept);
  file.hostName = files::resolveDosPath(dosPath, kept);
  auto original = files::hostFileKind(file.hostName, kept);
  file.originalExisted = original != files::HostFileKind::missing;
  file.originalIsLink = original == files::HostFileKind::link;
  auto backup = files::hostFileKind(file.backupHostName, kept);
  file.backupWasThere = backup != files::HostFileKind::missing;
  auto taken = [&kept](const std::string& name) {
    return files::hostFileKind(name, kept) != files::HostFileKind::missing;
  };
  file.copyTemporaryHostName = freeTemporaryNameFor(file.hostName, taken);
  // Only a file (or a link) is kept as a game file's backup: the restore brings back nothing
  // else under the file's name.
  if (original == files::HostFileKind::directory || original == files::HostFileKind::other) {
    cannotKeepBackup(host, dosPath, backupDosPath);
  }
  // Only a file can be a backup that an earlier run left behind: a directory (or a link) of
  // that name would take the place of the driver's file, after his file was overwritten.
  if (file.originalExisted && file.backupWasThere && backup != files::HostFileKind::regular) {
    cannotKeepBackup(host, dosPath, backupDosPath);
  }
  if (file.originalExisted && file.backupWasThere) {
    file.keptOriginalHostName = game_names::freeKeptOriginalNameFor(file.backupHostName, taken);
  }
  // The file the restore brings back under the name: the original, or the earlier run's
  // backup that is taken as the original.
  const std::string& restored = file.backupWasThere ? file.backupHostName : file.hostName;
  if (file.originalExisted || file.backupWasThere) {
    file.originalId = fileIdOf(restored);
    file.originalContent = contentOf(restored, true);
  }
  std::size_t entry = ledger.add(file);
  if (!file.originalExisted) return entry;
  if (file.backupWasThere) {
    keepOriginalAsOld(host, ledger, entry, dosPath, kept);
    return entry;
  }

  ledger.aboutToChange(entry);
  auto outcome = files::renameHostExact(file.hostName, file.backupHostName, kept);
  auto& replaced = ledger.at<ReplacedFile>(entry);
  switch (outcome) {
    case files::RenameOutcome::renamed:
      replaced.originalMoved = true;
      break;
    case files::RenameOutcome::sourceMissing:
      replaced.originalExisted = false;
      break;
    case files::RenameOutcome::targetExists:
    case files::RenameOutcome::failed:
      // A backup that appeared since the look a moment ago is no earlier run's.
      cannotKeepBackup(host, dosPath, backupDosPath);
  }
  ledger.changed(entry);
  return entry;
}

bool installCopy(ChangeLedger& ledger, std::size_t entry, std::span<const std::uint8_t> bytes,
                 files::KeptListings& kept) {
  ledger.aboutToChange(entry);
  std::string temporary = ledger.at<ReplacedFile>(entry).copyTemporaryHostName;
  auto copy = files::File::createNewHost(temporary, kept);
  if (!copy) return false;
  ledger.at<ReplacedFile>(entry).temporaryCreated = true;
  auto id = copy->id();
  bool written = copy->write(bytes);
  if (!copy->close() || !written || !id) return false;
  ledger.changed(entry);

  // The copy is written down as itself before it takes the original's name: the undo deletes
  // from that name only this file.
  ledger.at<ReplacedFile>(entry).copyInode = id->inode;
  ledger.at<ReplacedFile>(entry).copyInodeHigh = id->inodeHigh;
  ledger.at<ReplacedFile>(entry).copyContent = contentOf(bytes);
  ledger.aboutToChange(entry);
  auto& file = ledger.at<ReplacedFile>(entry);
  // The original is out of the way (under its backup's name, or kept as ".old"), or there was
  // none: the copy never replaces a file.
  if (files::renameHostExact(temporary, file.hostName, kept) != files::RenameOutcome::renamed) return false;
  file.temporaryCreated = false;
  file.copyInPlace = true;
  ledger.changed(entry);
  return true;
}

}  // namespace gridlog
