#include "cars/restore.h"

#include "cars/car_files.h"
#include "event/race_cfg.h"
#include "event/track_text.h"
#include "format/game.h"
#include "platform/files.h"
#include "util/format_text.h"

namespace gridlog {
namespace {

constexpr const char* notPutBack = "\nI could not put back '%s': %s.\nPlease check that file.\n";

void reportNotPutBack(Host& host, SessionState& state, const std::string& name, const char* fault) {
  host.console.write(formatText(notPutBack, name.c_str(), fault));
  ++state.filesNotPutBack;
}

// Deletes the event's copy and renames the backup back under the file's own host name. The
// host names come from the run's own lookups (the ledger); `path` and `backup` are the DOS
// names, for a file that had no original and for the messages.
void restoreFromBackup(Host& host, SessionState& state, const std::string& path, const std::string& backup,
                       const ReplacedFile& file) {
  // No copy's name: its create failed, so there is no copy to delete. When the original still
  // stands under its name too (an earlier run's backup kept the rename from moving it), the run
  // changed nothing here.
  const std::string& copy = file.copyHostName;
  if (copy.empty() && !file.originalHostName.empty() && files::hostFileExists(file.originalHostName)) return;
  if (!copy.empty() && files::hostFileExists(copy) && !files::removeHostFile(copy)) {
    reportNotPutBack(host, state, path, "the event's copy could not be deleted");
    return;
  }
  if (file.originalHostName.empty()) {
    // There was no original: the track had no text file. A backup that an earlier run left
    // behind comes back under the name, as the rename back does under DOS.
    auto outcome = files::renameFile(backup, path);
    if (outcome == files::RenameOutcome::renamed || outcome == files::RenameOutcome::sourceMissing) return;
    reportNotPutBack(host, state, path, "its backup could not be renamed back");
    return;
  }
  auto outcome = files::renameHostFile(file.backupHostName, file.originalHostName);
  if (outcome == files::RenameOutcome::renamed) return;
  reportNotPutBack(host, state, path,
                   outcome == files::RenameOutcome::sourceMissing ? "its backup is missing"
                                                                  : "its backup could not be renamed back");
}

// A car's old setup values exist nowhere but in the run's memory (car files are never copied,
// unlike the track text and the race CFG file, whose originals wait under their backup names),
// so a failed put-back is tried once more before the file is given up and named.
bool writeBackSetupValues(const std::string& path, const SetupValues& values) {
  auto file = files::File::openReadWrite(path);
  bool written = file && writeSetupValues(*file, values);
  return file && file->close() && written;
}

}  // namespace

void restoreGameFiles(Host& host, SessionState& state, bool withCars) {
  auto& changes = state.changes;
  if (changes.trackText.changed) {
    changes.trackText.changed = false;
    // DOS names do not depend on case, and the briefing upper-cases the track name.
    std::string path = lowerAscii(trackTextPathFor(state.parameters.tracksDir.view(), state.header.trackName.view()));
    restoreFromBackup(host, state, path, trackTextBackupFor(path), changes.trackText);
  }
  if (changes.raceCfg.changed) {
    changes.raceCfg.changed = false;
    restoreFromBackup(host, state, state.parameters.cfgName.str(), state.cfgBackupName.str(), changes.raceCfg);
  }
  if (!withCars) return;
  for (int i = 0; i < state.usedCars(); ++i) {
    auto car = static_cast<std::size_t>(i);
    if (!changes.carPrepared[car]) continue;
    changes.carPrepared[car] = false;
    std::string path = files::joinDosPath(state.parameters.carsDir.view(), state.foundCars[car].carFileName.view());
    const SetupValues& found = state.foundCars[car].setupValues;
    if (!writeBackSetupValues(path, found) && !writeBackSetupValues(path, found)) {
      reportNotPutBack(host, state, path, "its setup values could not be written back");
    }
  }
}

}  // namespace gridlog
