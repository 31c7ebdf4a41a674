// A season of the league as the Race Directors judge it: the season description (its races,
// each with the event config file it was run with, and the roster of drivers), every results
// package of the season's folder judged against its own race, and the sessions of the roster
// that nobody sent. This one model feeds the terminal's grid, the CSV, the JSON and the web
// page alike (season_writers.h), so the four can never tell different stories.
//
// The season description (season.json):
//
//   {"league": "Demo League", "season": "1998",
//    "races": [{"race": 1, "name": "Oval 200", "event": "r01.dat",     event: relative to the file
//               "divisions": ["g"], "sessions": ["q", "r"]}],          defaults ["g","l"], ["q","r"]
//    "drivers": [{"initials": "abc", "name": "Ann Archer", "division": "g"}]}   may be empty
//
// Every field is checked and every problem is reported in one pass, each named by its JSON
// path ("races[1].event"): a Race Director fixes the whole file at once.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "rd/event_description.h"
#include "util/byte_reader.h"

namespace gridlog::rd {

// The verdicts, in the order in which a package's verdicts are listed.
enum class Verdict {
  clean,
  malformed,
  ambiguous,
  flagged,
  mismatched,
  unknownRace,
  wrongDivision,
  unknownSession,
  unknownDriver,
  misnamed,
  duplicate,
  missing,
};
constexpr std::size_t verdictCount = 12;
extern const std::array<Verdict, verdictCount> allVerdicts;
// "clean", "unknown race", ...: the strings of the JSON, the CSV and the summary.
const char* verdictName(Verdict verdict);

struct SeasonRace {
  int race = 0;
  std::string name;       // UTF-8, as the season file has it
  std::string eventFile;  // as the season file has it
  std::string divisions;  // 'g' and/or 'l', in the file's order
  std::string sessions;   // 'q' and/or 'r'
  event_format::EventConfig event;

  bool runsDivision(char division) const { return divisions.find(division) != std::string::npos; }
  bool runsSession(char session) const { return sessions.find(session) != std::string::npos; }
};

struct SeasonDriver {
  std::string initials;  // lower case
  std::string name;      // UTF-8, whole, as the season file has it
  char division = 'g';
};

struct SeasonDescription {
  std::string league;
  std::string season;
  std::vector<SeasonRace> races;
  std::vector<SeasonDriver> drivers;

  const SeasonRace* findRace(int race) const;
  std::optional<std::size_t> findDriver(std::string_view initials) const;
};

struct SeasonProblem {
  std::string path;  // "races[0].divisions[1]"
  std::string message;
};

// The season of a description, or every problem it has (the events included: each is read
// relative to baseDir and must be a readable event config file).
struct SeasonReading {
  std::optional<SeasonDescription> season;
  std::vector<SeasonProblem> problems;
};
SeasonReading seasonFromDescription(const Json& description, const std::string& baseDir);
// The same from a season file; a file that cannot be read or is no JSON is one problem.
SeasonReading readSeasonFile(const std::string& file);

// One package of the season, judged. A malformed or ambiguous package knows no race,
// division, session or initials: it belongs to nobody until it can be read.
struct JudgedPackage {
  std::string file;  // relative to the season's folder, "/" between folders, bytes as found
  std::vector<Verdict> verdicts;
  std::vector<std::string> details;  // reasons and differences, in words
  std::optional<int> race;
  std::optional<char> division;         // 'g' or 'l'
  std::optional<char> session;          // 'q' or 'r'
  std::optional<std::string> initials;  // lower case
  std::optional<std::size_t> driver;    // the roster's entry
  std::optional<std::string> track;     // as the package's head has it
  std::optional<int> carCount;
  std::optional<int> verifyFlag;

  bool has(Verdict v) const;
  bool readable() const { return race.has_value(); }
};

// A session of a race that a driver of the roster was to run and nobody sent.
struct MissingEntry {
  int race = 0;
  char division = 'g';
  char session = 'r';
  std::size_t driver = 0;
};

struct SeasonJudgement {
  std::vector<JudgedPackage> packages;  // in byte order of their file names
  std::vector<MissingEntry> missing;    // by driver in roster order, then race and session
  std::array<std::size_t, verdictCount> counts{};

  // 0: every package clean and nobody missing; 2: a package malformed or ambiguous; else 1.
  int exitStatus() const;
};

// The *.res files under a folder (names matched without case, sub-folders included), each
// with its name relative to the folder; in byte order.
struct SeasonFile {
  std::string relative;
  std::string path;
};
// Nothing, with the reason in whyNot, when a folder cannot be read: no package goes unseen.
std::optional<std::vector<SeasonFile>> listSeasonPackages(const std::string& dir, std::string* whyNot);

// One package on its own: the checks of `package show --event` against its race's event,
// and every verdict that needs only the package and the description.
JudgedPackage judgePackage(const SeasonDescription& season, std::string file, ByteSpan bytes,
                           std::optional<std::size_t> raceCfgLength);
// A file that cannot be read at all, and one longer than any package can be.
JudgedPackage unreadablePackage(std::string file, const std::string& reason);
JudgedPackage tooLongPackage(std::string file, std::uint64_t length);
// The season as a whole over its judged packages: duplicates, the missing sessions, the
// clean ones, the counts.
SeasonJudgement judgeSeason(const SeasonDescription& season, std::vector<JudgedPackage> packages);

// Reads and judges these packages (listSeasonPackages), one file at a time.
SeasonJudgement judgeSeasonFiles(const SeasonDescription& season, const std::vector<SeasonFile>& files,
                                 std::optional<std::size_t> raceCfgLength);

// The grid: one row per driver (the roster's order, then unknown initials in byte order), one
// column per race and session of the season.
struct GridColumn {
  std::size_t race = 0;  // index into the season's races
  char session = 'r';
};
struct GridRow {
  std::string initials;
  std::optional<std::size_t> driver;
};
struct GridCell {
  std::vector<std::size_t> packages;  // indexes into the judgement's packages
  bool expected = false;              // a session the roster has this driver run
  std::vector<Verdict> verdicts;      // of its packages (clean only when all are), or missing
  std::string code;                   // "ok", "--", "FM"; "" for a session he was not to run
};
struct SeasonGrid {
  std::vector<GridColumn> columns;
  std::vector<GridRow> rows;
  std::vector<std::vector<GridCell>> cells;  // [row][column]
};
SeasonGrid gridOf(const SeasonDescription& season, const SeasonJudgement& judgement);

// The letter of each verdict in the grid's cells ("F" flagged, "D" duplicate; "ok", "--").
const char* verdictCode(Verdict verdict);
// The words in which a session key is shown: "qualifying", "race".
const char* sessionWord(char session);

}  // namespace gridlog::rd
