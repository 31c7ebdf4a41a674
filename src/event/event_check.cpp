#include "event/event_check.h"

#include "format/event_config_format.h"
#include "format/game.h"
#include "format/plain_name.h"
#include "format/scramble.h"
#include "platform/files.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

namespace fmt = event_format;

[[noreturn]] void refuse(Host& host, const std::string& message) {
  host.console.write(message);
  throw RunEnd::finishedWith(1);
}

bool containsFolded(std::string_view text, std::string_view marker) {
  return lowerAscii(text).find(marker) != std::string::npos;
}

}  // namespace

void checkEventIntake(Host& host, SessionState& state, files::KeptListings& kept) {
  const std::string name = state.eventConfigName.str();
  const char* n = name.c_str();
  auto file = files::File::openReadOnly(name, kept);
  auto length = file ? file->length() : std::nullopt;
  if (!length) refuse(host, formatText("\nThe event config file '%s' cannot be opened.\n", n));

  std::array<std::uint8_t, fmt::headerFixedSize + fmt::maxTrackNameLength> head{};
  auto got = file->read(std::span(head).first(fmt::headerFixedSize));
  if (!got || *got != fmt::headerFixedSize) {
    refuse(host, formatText("\nThe event config file '%s' is damaged: it ends inside its header.\n", n));
  }
  fmt::Header h = *fmt::parseHeader(head);
  if (h.carCount > fmt::maxCarCount) {
    refuse(host, formatText("\nThe event config file '%s' is damaged: it names %d cars, more than %d.\n", n,
                            static_cast<int>(h.carCount), fmt::maxCarCount));
  }
  if (h.trackNameLength > fmt::maxTrackNameLength) {
    refuse(host,
           formatText("\nThe event config file '%s' is damaged: its track name has %d characters, more than %d.\n", n,
                      static_cast<int>(h.trackNameLength), static_cast<int>(fmt::maxTrackNameLength)));
  }
  if (h.textLength > fmt::maxTextLength) {
    refuse(host,
           formatText("\nThe event config file '%s' is damaged: its track text has %lu bytes, more than %lu.\n", n,
                      static_cast<unsigned long>(h.textLength), static_cast<unsigned long>(fmt::maxTextLength)));
  }
  if (*length < fmt::completeLength(h)) {
    refuse(host, formatText("\nThe event config file '%s' is damaged: it is shorter than its header announces.\n", n));
  }
  auto nameBytes = std::span(head).subspan(fmt::headerFixedSize, h.trackNameLength);
  got = file->read(nameBytes);
  if (!got || *got != nameBytes.size()) {
    refuse(host, formatText("\nThe event config file '%s' cannot be read.\n", n));
  }
  std::string trackName = textOf(nameBytes);
  if (!isPlainFileName(trackName)) {
    refuse(host, formatText("\nThe event config file '%s' names the track '%s',\nwhich is not a plain file name.\n", n,
                            printableName(trackName).c_str()));
  }

  RaceSettings settings;
  got = std::nullopt;
  if (file->seek(fmt::raceSettingsOffset(h))) got = file->read(settings.bytes);
  if (!got || *got != RaceSettings::size) {
    refuse(host, formatText("\nThe event config file '%s' cannot be read.\n", n));
  }
  file.reset();
  applyScrambleOffset(settings.bytes);
  std::string listName(settings.fieldListName());
  if (!settings.fieldListNameTerminated()) {
    refuse(host, formatText("\nThe event config file '%s' is damaged: its field list name has no end.\n", n));
  }
  if (!containsFolded(listName, ".lst")) {
    refuse(host,
           formatText("\nThe event config file '%s' names the field list '%s',\nwhich has no '.lst' in its name.\n", n,
                      printableName(listName).c_str()));
  }
  if (!isPlainFileName(listName)) {
    refuse(host,
           formatText("\nThe event config file '%s' names the field list '%s',\nwhich is not a plain file name.\n", n,
                      printableName(listName).c_str()));
  }

  std::string trackDir = files::joinDosPath(state.parameters.tracksDir.view(), trackName);
  if (!files::isDirectory(trackDir, kept)) {
    refuse(host,
           formatText("\nThe track directory '%s' does not exist.\nThe event's track text could not be installed.\n",
                      trackDir.c_str()));
  }

  const std::string cfg = state.parameters.cfgName.str();
  if (!containsFolded(cfg, ".cfg")) {
    refuse(host, formatText("\nThe race CFG file name '%s' has no '.cfg' in it.\n", cfg.c_str()));
  }
  // The patch writes into the file: a read-only one is refused before anything changes.
  auto cfgFile = files::File::openReadWrite(cfg, kept);
  auto cfgLength = cfgFile ? cfgFile->length() : std::nullopt;
  if (!cfgLength && files::File::openReadOnly(cfg, kept)) {
    refuse(host,
           formatText("\nThe race CFG file '%s' is read-only:\nthe event's race settings cannot be written into it.\n",
                      cfg.c_str()));
  }
  if (!cfgLength) refuse(host, formatText("\nThe race CFG file '%s' does not exist or cannot be read.\n", cfg.c_str()));
  if (*cfgLength < game::raceCfgMinimumLength || *cfgLength > game::raceCfgMaximumLength) {
    refuse(host, formatText("\nThe race CFG file '%s' has %llu bytes; it must have %llu to %llu.\n", cfg.c_str(),
                            static_cast<unsigned long long>(*cfgLength),
                            static_cast<unsigned long long>(game::raceCfgMinimumLength),
                            static_cast<unsigned long long>(game::raceCfgMaximumLength)));
  }
}

}  // namespace gridlog
