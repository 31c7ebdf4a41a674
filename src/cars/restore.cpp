#include "cars/restore.h"

#include "cars/car_files.h"
#include "driver/game.h"
#include "event/race_cfg.h"
#include "event/track_text.h"
#include "platform/files.h"
#include "platform/format_text.h"

namespace gridlog {
namespace {

constexpr const char* notPutBack = "\nI could not put back '%s': %s.\nPlease check that file.\n";

void reportNotPutBack(Host& host, SessionState& state, const std::string& name, const char* fault) {
  host.console.write(formatText(notPutBack, name.c_str(), fault));
  ++state.filesNotPutBack;
}

// Deletes the event's copy and renames the backup back under the file's own host name.
void restoreFromBackup(Host& host, SessionState& state, const std::string& path, const std::string& backup,
                       const std::string& originalHostName) {
  bool hadCopy = files::exists(path);
  if (hadCopy && !files::removeFile(path)) {
    reportNotPutBack(host, state, path, "the event's copy could not be deleted");
    return;
  }
  auto outcome =
      originalHostName.empty() ? files::renameFile(backup, path) : files::renameToHostPath(backup, originalHostName);
  if (outcome == files::RenameOutcome::renamed) return;
  // With no original there is nothing to bring back: the file did not exist before the run.
  if (originalHostName.empty() && outcome == files::RenameOutcome::sourceMissing) return;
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
  if (changes.trackTextChanged) {
    changes.trackTextChanged = false;
    // DOS names do not depend on case, and the briefing upper-cases the track name.
    std::string path = lowerAscii(trackTextPathFor(state.parameters.tracksDir.view(), state.header.trackName.view()));
    restoreFromBackup(host, state, path, trackTextBackupFor(path), changes.trackTextHostName);
  }
  if (changes.raceCfgChanged) {
    changes.raceCfgChanged = false;
    restoreFromBackup(host, state, state.parameters.cfgName.str(), state.cfgBackupName.str(), changes.raceCfgHostName);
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
