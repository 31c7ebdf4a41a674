#include "event/track_text.h"

#include <algorithm>

#include "event/backup.h"
#include "event/event_config.h"
#include "format/briefing_text.h"
#include "format/game_names.h"
#include "platform/files.h"
#include "util/format_text.h"
#include "util/number_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {
constexpr Message cannotWrite{"\nI could not write the event's track text '%s'.\nThe game files are put back.\n"};
}  // namespace

void installTrackText(Host& host, SessionState& state, files::KeptListings& kept) {
  auto [path, backup] = game_names::trackTextNames(state.parameters.tracksDir.view(), state.header.trackName.view());
  state.trackTextPath = path;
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
