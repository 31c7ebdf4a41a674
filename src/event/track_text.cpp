#include "event/track_text.h"

#include <algorithm>

#include "event/backup.h"
#include "event/event_config.h"
#include "format/briefing_text.h"
#include "format/game.h"
#include "platform/files.h"
#include "util/format_text.h"
#include "util/number_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {
constexpr const char* cannotWrite = "\nI could not write the event's track text '%s'.\nThe game files are put back.\n";
}  // namespace

std::string trackTextPathFor(std::string_view tracksDir, std::string_view trackName) {
  return files::joinDosPath(files::joinDosPath(tracksDir, trackName), trackName) + game::trackTextExtension;
}

std::string trackTextBackupFor(std::string_view trackTextPath) {
  std::string_view ext = game::trackTextExtension;
  std::string base(trackTextPath);
  if (base.size() >= ext.size() && std::string_view(base).substr(base.size() - ext.size()) == ext) {
    base.resize(base.size() - ext.size());
  }
  return base + game::backupExtension;
}

void installTrackText(Host& host, SessionState& state, files::KeptListings& kept) {
  std::string path = trackTextPathFor(state.parameters.tracksDir.view(), state.header.trackName.view());
  state.trackTextPath = path;
  std::string backup = trackTextBackupFor(path);
  state.workPath = backup;
  // The restore speaks of the file by the lower-cased name it builds under DOS, where case does
  // not matter (the briefing upper-cases the track name in between).
  std::size_t entry = keepBackup(host, state.changes, path, backup, lowerAscii(path), kept);

  auto block = readTrackTextBlock(state);
  if (!block) abandonUnreadableEventConfig(host, state);
  state.laps = findLaps(block->span());
  if (!installCopy(state.changes, entry, block->span(), kept)) {
    host.console.write(formatText(cannotWrite, path.c_str()));
    throw RunEnd::abandonedRun();
  }
}

}  // namespace gridlog
