#include "event/backup.h"

#include "platform/files.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {
constexpr const char* cannotKeep =
    "\nI could not keep a backup of '%s' as '%s'.\nThe file is left as it was; the game files are put back.\n";
}  // namespace

void keepBackup(Host& host, const std::string& dosPath, const std::string& backupDosPath, ReplacedFile& file) {
  std::string hostName = files::resolveDosPath(dosPath);
  auto outcome = files::renameFile(dosPath, backupDosPath);
  // Only a file can be a backup that an earlier run left behind: a directory (or a link) of
  // that name would be renamed onto the driver's file by the restore, after his file was
  // overwritten.
  if (outcome == files::RenameOutcome::targetExists && !files::isRegularFile(backupDosPath)) {
    outcome = files::RenameOutcome::failed;
  }
  switch (outcome) {
    case files::RenameOutcome::renamed:
    case files::RenameOutcome::targetExists:
      file.originalHostName = hostName;
      file.backupHostName = files::resolveDosPath(backupDosPath);
      file.changed = true;
      return;
    case files::RenameOutcome::sourceMissing:
      file.originalHostName.clear();
      file.backupHostName.clear();
      file.changed = true;
      return;
    case files::RenameOutcome::failed:
      break;
  }
  host.console.write(formatText(cannotKeep, dosPath.c_str(), backupDosPath.c_str()));
  throw RunEnd::abandonedRun();
}

void noteCopy(const std::string& dosPath, ReplacedFile& file) { file.copyHostName = files::resolveDosPath(dosPath); }

}  // namespace gridlog
