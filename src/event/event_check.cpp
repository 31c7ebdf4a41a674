/*
 * Goes through the event config file and the places on disk it points to, and stops the run at the
 * first thing that would keep the intake from finishing. The file is read in stages through an
 * EventReader, and after each stage the parts known so far go to firstBrokenLimit, so each later
 * read can rely on limits already tested. The track directory and the race CFG file are then
 * tested on disk. The session state is only read here, and a failure leaves through refuse, which
 * throws.
 */
#include "event/event_check.h"

#include "event/event_config.h"
#include "event/event_source.h"
#include "format/event_config_format.h"
#include "format/game.h"
#include "format/game_names.h"
#include "format/plain_name.h"
#include "platform/files.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

namespace fmt = event_format;

constexpr Message tooManyCars{"\nThe event config file '%s' is damaged: it names %d cars, more than %d.\n"};
constexpr Message trackNameTooLong{
    "\nThe event config file '%s' is damaged: its track name has %d characters, more than %d.\n"};
constexpr Message trackTextTooLong{
    "\nThe event config file '%s' is damaged: its track text has %lu bytes, more than %lu.\n"};
constexpr Message shorterThanHeader{
    "\nThe event config file '%s' is damaged: it is shorter than its header announces.\n"};
constexpr Message trackNameNotPlain{
    "\nThe event config file '%s' names the track '%s',\nwhich is not a plain file name.\n"};
constexpr Message fieldListNameWithoutEnd{"\nThe event config file '%s' is damaged: its field list name has no end.\n"};
constexpr Message fieldListNameWithoutLst{
    "\nThe event config file '%s' names the field list '%s',\nwhich has no '.lst' in its name.\n"};
constexpr Message fieldListNameNotPlain{
    "\nThe event config file '%s' names the field list '%s',\nwhich is not a plain file name.\n"};
constexpr Message endsInsideHeader{"\nThe event config file '%s' is damaged: it ends inside its header.\n"};
constexpr Message cannotRead{"\nThe event config file '%s' cannot be read.\n"};
constexpr Message trackDirectoryMissing{
    "\nThe track directory '%s' does not exist.\nThe event's track text could not be installed.\n"};
constexpr Message cfgNameWithoutCfg{"\nThe race CFG file name '%s' has no '.cfg' in it.\n"};
constexpr Message cfgReadOnly{
    "\nThe race CFG file '%s' is read-only:\nthe event's race settings cannot be written into it.\n"};
constexpr Message cfgUnreadable{"\nThe race CFG file '%s' does not exist or cannot be read.\n"};
constexpr Message cfgLengthOutOfRange{"\nThe race CFG file '%s' has %llu bytes; it must have %llu to %llu.\n"};

// Does not return, so the lines after a call may dereference the optional that was just tested.
[[noreturn]] void refuse(Host& host, const std::string& message) {
  host.console.write(message);
  throw RunEnd::finishedWith(1);
}

// The tool's wording of each limit an event config file can break.
void refuseBrokenLimit(Host& host, const char* n, const fmt::EventParts& parts) {
  // Runs again after each part is read: limits of parts still empty are not looked at, and those
  // already met pass again.
  auto broken = fmt::firstBrokenLimit(parts);
  if (!broken) return;
  const fmt::Header& h = parts.header;
  // A lambda, because raceSettings is still null in the first two calls. Only field list cases use
  // it, and those are reported only once the settings are present.
  auto listName = [&] { return printableName(parts.raceSettings->fieldListName()); };
  // The cases need no break, since refuse throws.
  switch (*broken) {
    case fmt::Limit::carCount:
      refuse(host, formatText(tooManyCars, n, static_cast<int>(h.carCount), fmt::maxCarCount));
    case fmt::Limit::trackNameLength:
      refuse(host, formatText(trackNameTooLong, n, static_cast<int>(h.trackNameLength),
                              static_cast<int>(fmt::maxTrackNameLength)));
    case fmt::Limit::textLength:
      refuse(host, formatText(trackTextTooLong, n, static_cast<unsigned long>(h.textLength),
                              static_cast<unsigned long>(fmt::maxTextLength)));
    case fmt::Limit::shorterThanHeader:
      refuse(host, formatText(shorterThanHeader, n));
    case fmt::Limit::trackNamePlain:
      refuse(host, formatText(trackNameNotPlain, n, printableName(*parts.trackName).c_str()));
    case fmt::Limit::fieldListNameEnd:
      refuse(host, formatText(fieldListNameWithoutEnd, n));
    case fmt::Limit::fieldListNameLst:
      refuse(host, formatText(fieldListNameWithoutLst, n, listName().c_str()));
    case fmt::Limit::fieldListNamePlain:
      refuse(host, formatText(fieldListNameNotPlain, n, listName().c_str()));
  }
}

}  // namespace

void checkEventIntake(Host& host, SessionState& state, files::KeptListings& kept) {
  const std::string name = state.eventConfigName.str();
  const char* n = name.c_str();
  auto file = files::File::openReadOnly(name, kept);
  // A file that opens but whose length cannot be told is refused with the same message as one that
  // does not open.
  auto length = file ? file->length() : std::nullopt;
  if (!length) refuse(host, formatText(eventConfigCannotBeOpened, n));

  fmt::EventParts parts;
  parts.length = length;
  RaceSettings settings;
  std::string trackName;
  {
    // The source takes over the file and ends with this block, so the name and the settings are
    // kept in variables outside it.
    FileSource source(std::move(*file));
    fmt::EventReader reader(source);
    auto header = reader.header();
    if (!header) refuse(host, formatText(endsInsideHeader, n));
    parts.header = *header;
    // Comes before the name is read, so that at most 14 bytes are asked for. It also compares the
    // file's length with the header: 100 bytes of text, 2 cars and an 8-byte name need 7 + 8 + 100
    // + 32 + 50 = 197 bytes.
    refuseBrokenLimit(host, n, parts);
    auto readName = reader.trackName(*header);
    if (!readName) refuse(host, formatText(cannotRead, n));
    trackName = std::move(*readName);
    // Only a view: trackName must stay alive and unchanged as long as parts is used.
    parts.trackName = trackName;
    refuseBrokenLimit(host, n, parts);
    // The track text and the mandated values are passed over unread, so a read error inside them
    // shows up only during the intake.
    if (!reader.skipToRaceSettings(*header) || !reader.raceSettings(settings.bytes)) {
      refuse(host, formatText(cannotRead, n));
    }
  }
  // Set only now that the block is filled and plain, because a non-null pointer turns on the field
  // list limits.
  parts.raceSettings = &settings;
  refuseBrokenLimit(host, n, parts);

  // The name has passed the plain file name limit by now, so it may be joined to the directory.
  std::string trackDir = files::joinDosPath(state.parameters.tracksDir.view(), trackName);
  if (!files::isDirectory(trackDir, kept)) {
    refuse(host, formatText(trackDirectoryMissing, trackDir.c_str()));
  }

  const std::string cfg = state.parameters.cfgName.str();
  if (!game_names::isRaceCfgName(cfg)) {
    refuse(host, formatText(cfgNameWithoutCfg, cfg.c_str()));
  }
  // The patch writes into the file: a read-only one is refused before anything changes.
  auto cfgFile = files::File::openReadWrite(cfg, kept);
  auto cfgLength = cfgFile ? cfgFile->length() : std::nullopt;
  // A second open, for reading only, tells the two causes apart: if it succeeds, the file is there
  // but cannot be written; if it fails, the next message applies.
  if (!cfgLength && files::File::openReadOnly(cfg, kept)) {
    refuse(host, formatText(cfgReadOnly, cfg.c_str()));
  }
  if (!cfgLength) refuse(host, formatText(cfgUnreadable, cfg.c_str()));
  // Both bounds are themselves allowed. patchRaceCfg later loads the whole file into one block of
  // this length.
  if (*cfgLength < game::raceCfgMinimumLength || *cfgLength > game::raceCfgMaximumLength) {
    refuse(host, formatText(cfgLengthOutOfRange, cfg.c_str(), static_cast<unsigned long long>(*cfgLength),
                            static_cast<unsigned long long>(game::raceCfgMinimumLength),
                            static_cast<unsigned long long>(game::raceCfgMaximumLength)));
  }
}

}  // namespace gridlog
