// Every name the tool gives a game file or a file beside one, built and checked in one place.
//
// The run builds these names from the driver's settings (tracksDir, carsDir, cfgName) and the
// event; the journal holds them as the run resolved them on the host, and the next start acts
// only on names that a run with the journal's settings would have built. Both sides call the
// functions below, so a name the run builds is exactly a name the journal accepts. The game
// files that an event's copy replaces are one table (`replacedGameFiles`): a file added there
// has its names built for the run, checked for the journal and given its temporary and kept
// names with no other change.
//
//   track text         tracksDir\trackName\trackName.txt   (no letter case changed)
//   its backup         the track text cut at its last ".txt", ".bak" appended
//   race CFG file      cfgName, holding ".cfg" in any letter case
//   its backup         cfgName lower-cased, cut at its first ".cfg", ".bak" appended
//   a kept original    the backup with ".old" for ".bak", then ".old1" ... ".old999"
//   field list         carsDir\fieldListName, holding ".lst" in any letter case
//   car file           carsDir\carFileName
//   results file       initials (3 at most), 'q' or 'r', the race's two digits, 'g' or 'l', "5.stn"
//   results package    the results file cut at ".stn", ".res" appended
//   a temporary file   the name with ".new" appended, then ".new1" ... ".new999"
//   parameters file    lapbook.ini, written through lapbook.new, lapbook.new1 ...
//   journal            gridlog.jnl, rewritten through gridlog.jnl.new, gridlog.jnl.new1 ...
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/numbered_names.h"

namespace gridlog::game_names {

constexpr std::string_view trackTextExtension = ".txt";
constexpr std::string_view raceCfgMarker = ".cfg";
constexpr std::string_view fieldListMarker = ".lst";
constexpr std::string_view backupExtension = ".bak";
constexpr std::string_view keptOriginalExtension = ".old";
constexpr std::string_view resultsExtension = ".stn";
constexpr std::string_view packageExtension = ".res";

constexpr const char* parametersFileName = "lapbook.ini";
constexpr std::string_view parametersTemporaryBase = "lapbook";
constexpr const char* journalFileName = "gridlog.jnl";
// What the undo gave up for good, kept for the driver: whole journals one after the other,
// each with the header of the run it came from. No run reads it as a journal or deletes it.
constexpr const char* lostRecordsFileName = "gridlog.lost";

// The settings every game file's name is built from, as the run has them and as a journal's
// header holds them.
struct Settings {
  std::string_view tracksDir;
  std::string_view carsDir;
  std::string_view cfgName;
};

// A replaced game file's two DOS names: the original's (which the event's copy takes) and its
// backup's.
struct ReplacedNames {
  std::string file;
  std::string backup;
};

// The track text and its backup. Cutting at the last ".txt" keeps the backup beside the text
// whatever tracksDir or trackName hold (a ".txt" inside them is never the one cut).
ReplacedNames trackTextNames(std::string_view tracksDir, std::string_view trackName);
std::string trackTextBackupFor(std::string_view trackTextPath);

// The race CFG file: only a name holding ".cfg" has a backup name.
bool isRaceCfgName(std::string_view cfgName);
ReplacedNames raceCfgNames(std::string_view cfgName);
std::string raceCfgBackupFor(std::string_view cfgName);

// A game file whose original the event's copy replaces for the session.
struct ReplacedGameFile {
  std::string_view what;  // "trackText", "raceCfg": a name for tests and reports, never shown
  // The file's own directory is named by the event (the track's): the journal's check then
  // refuses a link there, which would lead the undo out of the directory the settings name.
  bool directoryNamedByEvent = false;
  // The names a run with these settings builds for this file, when `hostPath` (the original
  // as the run resolved it) can be this file at all; nothing otherwise.
  std::optional<ReplacedNames> (*namesFor)(const Settings& settings, std::string_view hostPath);
};
std::span<const ReplacedGameFile> replacedGameFiles();

// The journal's test of a replaced file: the game file whose names, built by a run with these
// settings, are the original, its backup and the copy's temporary file; nothing when none is.
const ReplacedGameFile* replacedFileOfRun(const Settings& settings, std::string_view hostPath,
                                          std::string_view backupHostPath, std::string_view temporaryHostPath);

// The original that stood under a game file's name while an unexplained backup held the backup's
// name: it is kept as the driver's under the backup's name with ".old" for ".bak".
std::string keptOriginalNameFor(std::string_view backupName, int number = 0);
template <typename Taken>
std::string freeKeptOriginalNameFor(std::string_view backupName, Taken taken);
bool isKeptOriginalNameFor(std::string_view name, std::string_view backupName);

// The field list and the car files, directly in carsDir.
bool isFieldListName(std::string_view fieldListName);
// As the race CFG file carries it: lower-cased, cut at its first ".lst".
std::string fieldListBaseName(std::string_view fieldListName);
std::string fieldListPath(std::string_view carsDir, std::string_view fieldListName);
std::string carFilePath(std::string_view carsDir, std::string_view carFileName);
bool isCarFileOfRun(const Settings& settings, std::string_view hostPath);

// The results file the game saves: "abcr07g5.stn" for initials ABC, a race (session 'r'),
// race 07, division 'g'.
constexpr std::size_t initialsInResultsName = 3;
std::string resultsFileName(std::string_view initials, char session, std::string_view raceNumber, char division);
// The results package: "abcr07g5.stn" gives "abcr07g5.res".
std::string packageNameFor(std::string_view resultsFileName);
// A file name with more before its ".res" (in any letter case): a package's, by its name.
bool hasPackageExtension(std::string_view fileName);
// A package's name as a journal holds it: one plain name in the current directory, ".res" at
// its end in any letter case.
bool isPackageName(std::string_view hostPath);
// gridlog-rd's extraction of a package: <package base>.stn and <package base>.cfg.
std::string extractedResultsName(std::string_view packageBase);
std::string extractedRaceCfgName(std::string_view packageBase);

// A file written whole (the event's copies, the package) goes through its temporary names
// (util/numbered_names.h: temporaryNameFor, freeTemporaryNameFor, isTemporaryNameFor).
std::string parametersTemporaryName(int number = 0);
bool isParametersTemporaryName(std::string_view name);
std::string journalTemporaryName(int number = 0);
bool isJournalTemporaryName(std::string_view name);

// True when `hostPath` is what the DOS lookup can make of `dosName`: the same components,
// letter case aside ("\" and "/" both separate a DOS name), the last a plain file name.
bool resolvesTo(std::string_view dosName, std::string_view hostPath);

// The kept original's base: the backup's name without its ".bak" (in any letter case).
std::string keptOriginalBase(std::string_view backupName);

template <typename Taken>
std::string freeKeptOriginalNameFor(std::string_view backupName, Taken taken) {
  return firstFreeNumberedName(keptOriginalBase(backupName), keptOriginalExtension, taken);
}

}  // namespace gridlog::game_names
