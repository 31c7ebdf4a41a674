// SessionState: everything one run of GRIDLOG knows, from the command line to the last message.
//
// Exactly one exists per run; the session driver owns it and every step reads and writes its
// fields directly, in the fixed order of the run. The widths are the DOS tool's: texts are
// fixed fields that cut on assignment, integers have the widths the files give them. The
// record starts zeroed, which the event's fields rely on (a track name and every car file name
// end with a zero after their counted bytes, the high halves of mandated values are zero).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/car_file.h"
#include "format/event_config_format.h"
#include "format/race_settings.h"
#include "platform/durable.h"
#include "platform/files.h"
#include "session/change_ledger.h"
#include "session/run_journal.h"
#include "util/fixed_text.h"

namespace gridlog {

// The six answers kept in the parameters file between runs.
struct Parameters {
  FixedText<15> exeName;        // the game executable (14 characters)
  FixedText<20> runParameters;  // the game's parameters, may be empty (19 characters)
  FixedText<6> initials;        // 3 characters when typed, up to 5 from the parameters file
  FixedText<66> tracksDir;      // the game's TRACKS directory (65 characters)
  FixedText<66> carsDir;        // the game's CARS directory (65 characters)
  FixedText<13> cfgName;        // the game's race CFG file name (12 characters)
};

// The first fields of the event config file, stored plain.
struct EventHeader {
  std::uint32_t textLength = 0;  // the track text block's length; later the results file's
  std::int16_t carCount = 0;     // signed: 0 or less means no cars
  std::uint8_t trackNameLength = 0;
  FixedText<15> trackName;  // 14 characters; upper-cased in place by the briefing
};

// One car of the field. Entry i of foundCars and racedCars is the same car: foundCars holds its
// file as it was before the session, racedCars the event's mandated values and what the file
// holds after the session.
struct CarRecord {
  SetupValues setupValues{};
  std::uint8_t byteAt28 = 0;
  std::array<std::uint8_t, carFirstTextCapacity> firstText{};
  std::uint32_t firstTextLength = 0;
  FixedText<13> carFileName;  // lower-cased, as the field list names it
};

struct SessionState {
  // Command line
  std::int16_t argCount = 1;
  std::vector<std::string> arguments;  // arguments[0] is the program itself

  // Parameters and run choices
  Parameters parameters;
  char answerKey = 'n';
  std::int16_t raceNumber = 0;
  FixedText<3> raceNumberText;
  FixedText<13> eventConfigName;
  std::int16_t divisionKey = 0;
  std::int16_t sessionKind = 0;

  // Event data
  EventHeader header;
  std::int16_t laps = 0;
  std::int16_t effectiveLaps = 0;
  RaceSettings raceSettings;

  std::array<CarRecord, maxCars> foundCars{};
  std::array<CarRecord, maxCars> racedCars{};

  // Results
  FixedText<13> resultsFileName;
  // When the game was started: a results file it saved under another name changed after it.
  files::ChangeStamp gameLaunchedAt;
  std::uint8_t verifyFlag = 0;

  // File names and working storage
  FixedText<13> cfgBackupName;
  FixedText<250> trackTextPath;
  // The design's working field: the name of the file a step is working on, kept as the DOS
  // tool keeps it (nothing reads it back; a debugger or a crash dump shows it).
  FixedText<250> workPath;
  std::uint32_t raceCfgLength = 0;
  // The open event config file during the intake's forward pass, read by event_format's reader.
  std::unique_ptr<event_format::ByteSource> eventConfigSource;
  std::optional<files::File> packageHandle;  // the package's temporary file while it is written

  // Held for the whole run: one run at a time in a game directory.
  durable::DirectoryLock directoryLock;
  ChangeLedger changes;
  // The ledger's twin on disk, written before each change (it watches `changes`).
  RunJournal journal;
  // Files the restore could not put back (each named on the screen); the run then ends with 1.
  int filesNotPutBack = 0;

  // The cars of the event: carCount, or 0 when it is 0 or negative.
  int usedCars() const { return header.carCount > 0 ? header.carCount : 0; }
};

}  // namespace gridlog
