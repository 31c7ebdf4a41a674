/*
 * Loads the race CFG file whole, has the game's own copy kept under a backup name, patches the
 * bytes in memory and installs them. It needs state.raceSettings already filled by
 * readRaceSettings, and on success it closes the event config source. Each failure handled here
 * writes its message and abandons the run.
 */
#include "event/race_cfg.h"

#include "event/backup.h"
#include "event/event_config.h"
#include "format/game_names.h"
#include "platform/files.h"
#include "platform/heap_block.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr Message cannotRead{"\nThe race CFG file '%s' could not be read.\nThe game files are put back.\n"};
constexpr Message cannotWrite{"\nI could not write the patched race CFG file '%s'.\nThe game files are put back.\n"};

}  // namespace

void patchRaceCfg(Host& host, SessionState& state, files::KeptListings& kept) {
  std::string cfgName = state.parameters.cfgName.str();
  auto file = files::File::openReadWrite(cfgName, kept);
  auto length = file ? file->length() : std::nullopt;
  if (!length) {
    host.console.write(formatText(cannotRead, cfgName.c_str()));
    throw RunEnd::abandonedRun();
  }
  state.raceCfgLength = static_cast<std::uint32_t>(*length);
  HeapBlock block(state.raceCfgLength);
  auto got = file->read(block.span());
  // Given up before keepBackup and installCopy work on the same file by name.
  file.reset();
  if (!got || *got != block.size()) {
    host.console.write(formatText(cannotRead, cfgName.c_str()));
    throw RunEnd::abandonedRun();
  }

  auto names = game_names::raceCfgNames(cfgName);
  state.cfgBackupName = names.backup;
  // The entry links this backup to the installCopy below, so the backup must come first.
  std::size_t entry = keepBackup(host, state.changes, names.file, names.backup, cfgName, kept);

  state.workPath = game_names::fieldListBaseName(state.raceSettings.fieldListName());
  patchRaceCfgBytes(block.span(), state.raceSettings);

  if (!installCopy(state.changes, entry, block.span(), kept)) {
    host.console.write(formatText(cannotWrite, cfgName.c_str()));
    throw RunEnd::abandonedRun();
  }
  closeEventConfig(state);
}

}  // namespace gridlog
