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
//               "divisions": ["g"], "sessions": ["q", "r"]},           defaults ["g","l"], ["q","r"]
//              {"race": 3, "name": "Oval by Night",                    an event per division:
//               "events": {"g": "r03g.dat", "l": "r03l.dat"},          every division once
//               "upcoming": true}],                                    not run yet (optional)
//    "drivers": [{"initials": "abc", "name": "Ann Archer", "division": "g"}],   may be empty
//    "decisions": [{"file": "race2/resent/defr02l5.res",               optional: the directors'
//                   "decision": "accepted", "reason": "..."},          word on a package
//                  {"race": 3, "division": "g", "session": "r", "initials": "cde",
//                   "decision": "disqualified", "reason": "..."}]}     or on a driver's session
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
#include "util/message.h"

namespace gridlog::rd {

// A race number the season does not hold: a package's, or one that --races names.
inline constexpr Message raceNotInSeason{"race %lld is not a race of the season"};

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
  copy,
  missing,
};
constexpr std::size_t verdictCount = 13;
extern const std::array<Verdict, verdictCount> allVerdicts;
// "clean", "unknown race", ...: the strings of the records' verdicts and of the CSV.
const char* verdictName(Verdict verdict);
// "clean", "unknownRace", ...: the keys of the JSON summary, as a program names a field.
const char* verdictKey(Verdict verdict);

// The event config file that a race's division was run with.
struct RaceEvent {
  char division = 'g';
  std::string file;  // as the season file has it
  event_format::EventConfig event;
};

struct SeasonRace {
  int race = 0;
  std::string name;       // UTF-8, as the season file has it
  std::string divisions;  // 'g' and/or 'l', in the file's order
  std::string sessions;   // 'q' and/or 'r'
  // One per division of the race, in the order of `divisions`; with "event" they all name the
  // same file.
  std::vector<RaceEvent> events;
  bool oneEvent = true;         // "event" rather than "events"
  bool markedUpcoming = false;  // "upcoming": true

  bool runsDivision(char division) const { return divisions.find(division) != std::string::npos; }
  bool runsSession(char session) const { return sessions.find(session) != std::string::npos; }
  // The event of a division; for a division that the race does not run, its first event.
  const RaceEvent& eventOf(char division) const;
};

enum class Decision { accepted, rejected, disqualified };
// "accepted", "rejected", "disqualified".
const char* decisionName(Decision decision);

// A decision of the Race Directors, as the season file gives it: on one package (`file`,
// accepted or rejected) or on a driver's session of a race (disqualified).
struct SeasonDecision {
  std::string path;  // "decisions[1]": where the season file has it
  Decision decision = Decision::accepted;
  std::string reason;
  std::string file;  // relative to the season's folder, "/" between folders
  int race = 0;
  char division = 'g';
  char session = 'r';
  std::string initials;  // lower case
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
  std::vector<SeasonDecision> decisions;

  const SeasonRace* findRace(int race) const;
  std::optional<std::size_t> findDriver(std::string_view initials) const;
};

struct SeasonProblem {
  std::string path;  // "races[0].divisions[1]"; empty for a problem of the whole file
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
  // The directors' decision on this package, with its reason: their own (a decision naming
  // the file or disqualifying its session) or one that accepting another package implies.
  std::optional<Decision> decision;
  std::string reason;

  bool has(Verdict v) const;
  bool readable() const { return race.has_value(); }
  // A package that stands in the grid and fills its session: readable, neither a copy of
  // another nor rejected by the directors.
  bool counts() const { return readable() && !has(Verdict::copy) && decision != Decision::rejected; }
};

// A session of a race that a driver of the roster was to run and nobody sent.
struct MissingEntry {
  int race = 0;
  char division = 'g';
  char session = 'r';
  std::size_t driver = 0;
};

// A driver's session of a race that the directors disqualified, with the decision's reason.
struct Disqualification {
  int race = 0;
  char division = 'g';
  char session = 'r';
  std::string initials;
  std::optional<std::size_t> driver;
  std::string reason;
};

// A decision that could not be applied: it names a file that is not under the season's folder.
struct DecisionProblem {
  std::string path;  // "decisions[0]"
  std::string message;
};

struct SeasonJudgement {
  std::vector<JudgedPackage> packages;            // in byte order of their file names
  std::vector<MissingEntry> missing;              // by driver in roster order, then race and session
  std::vector<Disqualification> disqualified;     // in the season file's order
  std::vector<DecisionProblem> decisionProblems;  // in the season file's order
  // Per race of the season (its index): still to come, by its flag or because no package of
  // it or of a later race has come in.
  std::vector<bool> upcoming;
  std::array<std::size_t, verdictCount> counts{};

  std::size_t racesRun() const;
  std::size_t racesToCome() const;
  // 0: every package clean (or accepted, rejected, a copy), nobody missing and every decision
  // applied; 2: a package malformed or ambiguous; else 1.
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

// One package on its own: the checks of `package show --event` against the event of its
// race and division, and every verdict that needs only the package and the description.
JudgedPackage judgePackage(const SeasonDescription& season, std::string file, ByteSpan bytes,
                           std::optional<std::size_t> raceCfgLength);
// A file that cannot be read at all, and one longer than any package can be.
JudgedPackage unreadablePackage(std::string file, const std::string& reason);
JudgedPackage tooLongPackage(std::string file, std::uint64_t length);
// The season as a whole over its judged packages: copies (`copyOf[i]`: the index of the
// earlier package that package i is a byte-identical copy of under the same name, if any),
// races still to come, the directors' decisions, duplicates, the missing sessions, the clean
// ones, the counts.
SeasonJudgement judgeSeason(const SeasonDescription& season, std::vector<JudgedPackage> packages,
                            const std::vector<std::optional<std::size_t>>& copyOf = {});

// Reads and judges these packages (listSeasonPackages), one file at a time.
SeasonJudgement judgeSeasonFiles(const SeasonDescription& season, const std::vector<SeasonFile>& files,
                                 std::optional<std::size_t> raceCfgLength);

// The grid: one row per driver (the roster's order, then unknown initials in byte order), one
// column per race and session of the season.
struct GridColumn {
  std::size_t race = 0;  // index into the season's races
  char session = 'r';
  bool upcoming = false;
};
struct GridRow {
  std::string initials;
  std::optional<std::size_t> driver;
};
struct GridCell {
  std::vector<std::size_t> packages;  // indexes into the judgement's packages that count
  bool expected = false;              // a session the roster has this driver run
  bool disqualified = false;          // by the directors: its code is "X"
  bool upcoming = false;              // expected in a race still to come, nothing sent: ".."
  std::vector<Verdict> verdicts;      // of its packages (clean only when all are), or missing
  std::string code;                   // "ok", "--", "FM", "X", ".."; "" when he was not to run it
};
struct SeasonGrid {
  std::vector<GridColumn> columns;
  std::vector<GridRow> rows;
  std::vector<std::vector<GridCell>> cells;  // [row][column]
};
SeasonGrid gridOf(const SeasonDescription& season, const SeasonJudgement& judgement);

// The letter of each verdict in the grid's cells ("F" flagged, "D" duplicate; "ok", "--").
const char* verdictCode(Verdict verdict);
// The grid's codes of a disqualified session and of one still to come.
constexpr const char* disqualifiedCode = "X";
constexpr const char* upcomingCode = "..";
// The code of one package in a cell: its verdicts' letters ("FM", "ok").
std::string packageCode(const JudgedPackage& package);
// The words in which a session key is shown: "qualifying", "race".
const char* sessionWord(char session);

}  // namespace gridlog::rd
