// Judging a season (season.h): each package against its own race, then the season as a whole.
#include "rd/season.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "format/game_names.h"
#include "format/results_package.h"
#include "platform/whole_files.h"
#include "rd/latin1.h"
#include "rd/package_pieces.h"
#include "rd/package_report.h"
#include "util/fixed_text.h"
#include "util/format_text.h"

namespace gridlog::rd {
namespace {

namespace pkg = package_format;

// One row per verdict: the name is wording for people, the key is the same thing as a single word
// without spaces, and the code is the short mark that is joined with others in a grid cell.
struct VerdictText {
  Verdict verdict;
  const char* name;
  const char* key;
  const char* code;  // a malformed, ambiguous or copied package, or one of a session that
                     // the race does not run, never stands in a cell
};

// The verdicts named in words.
constexpr Message unknownRaceName{"unknown race"};
constexpr Message wrongDivisionName{"wrong division"};
constexpr Message unknownSessionName{"unknown session"};
constexpr Message unknownDriverName{"unknown driver"};

// The rows must stand in the order of the Verdict enumerators, because the lookups below index by
// the enumerator's value and do not search the verdict field. An empty code adds nothing when
// codes are joined.
constexpr VerdictText verdictTexts[verdictCount] = {
    {Verdict::clean, "clean", "clean", "ok"},
    {Verdict::malformed, "malformed", "malformed", ""},
    {Verdict::ambiguous, "ambiguous", "ambiguous", ""},
    {Verdict::flagged, "flagged", "flagged", "F"},
    {Verdict::mismatched, "mismatched", "mismatched", "M"},
    {Verdict::unknownRace, unknownRaceName.c_str(), "unknownRace", "R"},  // a race still to come
    {Verdict::wrongDivision, wrongDivisionName.c_str(), "wrongDivision", "W"},
    {Verdict::unknownSession, unknownSessionName.c_str(), "unknownSession", ""},
    {Verdict::unknownDriver, unknownDriverName.c_str(), "unknownDriver", "U"},
    {Verdict::misnamed, "misnamed", "misnamed", "N"},
    {Verdict::duplicate, "duplicate", "duplicate", "D"},
    {Verdict::copy, "copy", "copy", ""},
    {Verdict::missing, "missing", "missing", "--"},
};

// Texts of the season's judgement that name a decision or a race to come.
constexpr Message notUnderFolder{"the file '%s' of this decision is not under the season's folder"};
// The first name is the package whose acceptance stands for the session, the second the one that
// came after it in the list of decisions.
constexpr Message acceptedTwice{"%s and %s are both accepted for the same session"};
constexpr Message rejectedByAcceptance{"the directors accepted %s for this session"};
constexpr Message judgedBeforeDecision{"judged %s before the directors' decision"};
constexpr Message stillToCome{"race %d (%s) is still to come (\"upcoming\" in the season file)"};
constexpr Message copyOfFirst{"the same file as %s, byte for byte: sent twice"};
constexpr Message duplicateOf{"the same session as %s"};
// Why a package is judged as it is.
constexpr Message raceTitleText{"race %d (%s)"};
constexpr Message oneDivision{"division %s"};
constexpr Message twoDivisions{"divisions %s and %s"};
constexpr Message folderUnreadable{"the folder '%s' cannot be read: %s"};
constexpr Message folderUnderUnreadable{"a folder under '%s' cannot be read: %s"};
constexpr Message divisionKeyNeither{"its division key is %s, neither G nor L"};
constexpr Message sessionNeither{"its session is %d, neither 0 (qualifying) nor 1 (race)"};
constexpr Message carCheckFlagged{"the car check found a car file that no longer held the mandated setup values"};
constexpr Message runsOtherDivisions{"%s runs %s, not %s"};
constexpr Message runsNoQualifying{"%s runs no qualifying"};
constexpr Message runsNoRace{"%s runs no race session"};
constexpr Message rosterHasOther{"the roster has %s in division %s"};
constexpr Message initialsNotOnRoster{"the initials '%s' are not on the roster"};
constexpr Message contentsGiveName{"its contents give the name %s"};

// Reads up to the first zero byte, or the whole field when there is none, so the bytes A, B, C, 0
// give "abc". Lower case matters: the result is the key for the roster, the sessions and the
// expected file name.
std::string initialsIn(const pkg::Head& head) {
  std::string out;
  for (auto b : head.initials) {
    if (b == 0) break;
    out.push_back(static_cast<char>(b));
  }
  return lowerAscii(out);
}

// The name that the tool gives a package of these facts: abcr07g5.res.
std::string packageNameFor(const std::string& initials, char session, int race, char division) {
  // Pads the race number to two digits, so 7 becomes "07" and 12 stays "12".
  std::array<char, 8> number{};
  std::snprintf(number.data(), number.size(), "%02d", race);
  return game_names::packageNameFor(game_names::resultsFileName(initials, session, number.data(), division));
}

std::string raceTitle(const SeasonRace& race) { return formatText(raceTitleText, race.race, race.name.c_str()); }

// Expects one or two division letters: "g" gives "division g" and "gl" gives "divisions g and l".
// An empty string breaks the precondition, as the second substr would then throw.
std::string divisionList(const std::string& divisions) {
  return divisions.size() == 1
             ? formatText(oneDivision, divisions.c_str())
             : formatText(twoDivisions, divisions.substr(0, 1).c_str(), divisions.substr(1, 1).c_str());
}

// Returns the part after the last slash, or the whole path when it has none: "week7/abcr07g5.res"
// gives "abcr07g5.res".
std::string baseNameOf(const std::string& relative) {
  auto slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// Folds ASCII capitals and passes other bytes through unchanged, so 'G' and 'g' are the same
// division while a wrong key stays wrong for the check in judgePackage.
char lowerKey(std::uint8_t key) { return static_cast<char>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key); }

// Adds the verdict once but keeps each detail: two differences from the event give one mismatched
// verdict with two explanations.
void addVerdict(JudgedPackage& p, Verdict v, std::string detail) {
  if (!p.has(v)) p.verdicts.push_back(v);
  p.details.push_back(std::move(detail));
}

// Puts verdicts in the order of the enumeration, whatever order the passes found them in. unique
// removes only neighbouring equals, so the sort has to come first.
void sortVerdicts(std::vector<Verdict>& verdicts) {
  std::sort(verdicts.begin(), verdicts.end());
  verdicts.erase(std::unique(verdicts.begin(), verdicts.end()), verdicts.end());
}

// A package that no session could have written: it stays nobody's.
JudgedPackage unreadableAs(JudgedPackage p, Verdict v, std::string detail) {
  // Clears what would tie the package to a session or a driver, so later passes must test
  // readable() or counts() before using these fields. The verdict replaces earlier ones instead of
  // joining them. Track and car count are left as they are, for display.
  p.race.reset();
  p.division.reset();
  p.session.reset();
  p.initials.reset();
  p.driver.reset();
  p.verifyFlag.reset();
  p.verdicts = {v};
  p.details = {std::move(detail)};
  return p;
}

}  // namespace

// Holds the verdicts in the same order as the rows of verdictTexts; a new verdict needs an entry
// in both.
const std::array<Verdict, verdictCount> allVerdicts = {
    Verdict::clean,       Verdict::malformed,     Verdict::ambiguous,      Verdict::flagged,       Verdict::mismatched,
    Verdict::unknownRace, Verdict::wrongDivision, Verdict::unknownSession, Verdict::unknownDriver, Verdict::misnamed,
    Verdict::duplicate,   Verdict::copy,          Verdict::missing,
};

// Indexes the table directly with no range check, so the argument must be a real enumerator.
const char* verdictName(Verdict verdict) { return verdictTexts[static_cast<std::size_t>(verdict)].name; }
const char* verdictKey(Verdict verdict) { return verdictTexts[static_cast<std::size_t>(verdict)].key; }

// Joins the codes in the order the verdicts are held: flagged and misnamed give "FN", a clean
// package "ok", and a copy an empty string.
std::string packageCode(const JudgedPackage& package) {
  std::string code;
  for (Verdict v : package.verdicts) code += verdictCode(v);
  return code;
}
const char* verdictCode(Verdict verdict) { return verdictTexts[static_cast<std::size_t>(verdict)].code; }
const char* sessionWord(char session) { return session == 'q' ? "qualifying" : "race"; }

bool JudgedPackage::has(Verdict v) const { return std::find(verdicts.begin(), verdicts.end(), v) != verdicts.end(); }

// Counts the flags that markUpcoming sets, one per race of the season, so racesRun below can be
// found by subtraction.
std::size_t SeasonJudgement::racesToCome() const {
  return static_cast<std::size_t>(std::count(upcoming.begin(), upcoming.end(), true));
}
std::size_t SeasonJudgement::racesRun() const { return upcoming.size() - racesToCome(); }

// Gives 2 when an undecided package is malformed or ambiguous, otherwise 1 for any remaining
// problem, otherwise 0. Since 2 outranks 1, a season with both a missing driver and a malformed
// package ends with 2.
int SeasonJudgement::exitStatus() const {
  // What the directors decided on, and a copy of a package judged already, asks nothing more.
  bool unread = false;
  bool problem = !missing.empty() || !decisionProblems.empty();
  for (const auto& p : packages) {
    // A decision settles a package whatever its verdicts, so a malformed package that the
    // directors rejected does not raise the status.
    if (p.decision || p.has(Verdict::copy)) continue;
    unread = unread || p.has(Verdict::malformed) || p.has(Verdict::ambiguous);
    problem = problem || !p.has(Verdict::clean);
  }
  return unread ? 2 : problem ? 1 : 0;
}

// An empty list and nullopt differ: the first means the folder was read and held no packages, the
// second that it or a folder below it could not be read. whyNot may be null when the caller wants
// no reason.
std::optional<std::vector<SeasonFile>> listSeasonPackages(const std::string& dir, std::string* whyNot) {
  std::string reason;
  std::string failedFolder;
  auto entries = whole_files::listDirectory(dir, true, &reason, &failedFolder);
  if (!entries) {
    if (whyNot) {
      *whyNot =
          formatText(failedFolder.empty() ? folderUnreadable : folderUnderUnreadable, dir.c_str(), reason.c_str());
    }
    return std::nullopt;
  }
  std::vector<SeasonFile> files;
  for (auto& entry : *entries) {
    // A view into entry.relative, cut to the last path component on the next line. It must not be
    // used after that string is moved into the list below.
    std::string_view name = entry.relative;
    name = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
    if (!game_names::hasPackageExtension(name)) continue;
    files.push_back({std::move(entry.relative), std::move(entry.path)});
  }
  return files;
}

// Stands in for a file that could not be read, so that it still appears in the judgement, as
// malformed with the reason.
JudgedPackage unreadablePackage(std::string file, const std::string& reason) {
  JudgedPackage p;
  p.file = std::move(file);
  return unreadableAs(std::move(p), Verdict::malformed, formatText(cannotBeReadBecause, reason.c_str()));
}

// A file longer than any package: refused by its length, before it is read.
JudgedPackage tooLongPackage(std::string file, std::uint64_t length) {
  JudgedPackage p;
  p.file = std::move(file);
  return unreadableAs(std::move(p), Verdict::malformed,
                      formatText(packageTooLong, static_cast<unsigned long long>(length),
                                 static_cast<unsigned long long>(package_format::maxPackageLength)));
}

// Judges one package without looking at any other. It decodes the head to find the race, inspects
// the package against that race's event, and collects verdicts. A package that passes comes back
// with no verdicts: judgeSeason adds clean at the end, after its own passes.
JudgedPackage judgePackage(const SeasonDescription& season, std::string file, ByteSpan bytes,
                           std::optional<std::size_t> raceCfgLength) {
  JudgedPackage p;
  p.file = std::move(file);
  // The head names the race and the division, and so the event of that division.
  auto opening = pkg::decodeOpening(bytes);
  // Null when the opening cannot be decoded or the season has no race of that number. The
  // inspection then gets no event to compare with.
  const SeasonRace* race = opening ? season.findRace(opening->head.raceNumber) : nullptr;
  char headDivision = opening ? lowerKey(opening->head.divisionKey) : 'g';
  PackageOptions options;
  options.raceCfgLength = raceCfgLength;
  options.event = race ? &race->eventOf(headDivision).event : nullptr;
  options.factsOnly = true;
  PackageReport report = inspectPackage(p.file, bytes, options);
  // Taken from the opening and not from the whole package, so a package refused further down still
  // shows its track and car count.
  if (report.opening) {
    p.track = report.opening->head.trackName;
    p.carCount = report.opening->head.carCount;
  }
  // Nothing further can be judged without a definite split, so the package leaves with a single
  // verdict, malformed or ambiguous.
  if (!report.package) {
    Verdict v = report.outcome == PackageOutcome::ambiguous ? Verdict::ambiguous : Verdict::malformed;
    return unreadableAs(std::move(p), v, report.problem);
  }
  const pkg::Head& head = report.package->head;
  char division = lowerKey(head.divisionKey);
  if (division != 'g' && division != 'l') {
    return unreadableAs(
        std::move(p), Verdict::malformed,
        formatText(divisionKeyNeither, printableBytes(std::string(1, static_cast<char>(head.divisionKey))).c_str()));
  }
  // Refused here because the next line maps 0 to 'q' and anything else to 'r'; a 2 would otherwise
  // pass for a race session.
  if (head.sessionKind > 1) {
    return unreadableAs(std::move(p), Verdict::malformed, formatText(sessionNeither, int{head.sessionKind}));
  }
  char session = head.sessionKind == 0 ? 'q' : 'r';
  p.race = head.raceNumber;
  p.division = division;
  p.session = session;
  p.initials = initialsIn(head);
  // An index into season.drivers, or empty when the initials are not on the roster.
  p.driver = season.findDriver(*p.initials);
  p.verifyFlag = report.package->trailer.verifyFlag;

  if (*p.verifyFlag != 0) {
    addVerdict(p, Verdict::flagged, std::string(carCheckFlagged));
  }
  if (race) {
    for (auto& m : report.mismatches) addVerdict(p, Verdict::mismatched, std::move(m));
    // The race is checked against the division here and the roster further down. Both use
    // wrongDivision, so a package can carry that verdict once with two details.
    if (!race->runsDivision(division)) {
      addVerdict(p, Verdict::wrongDivision,
                 formatText(runsOtherDivisions, raceTitle(*race).c_str(), divisionList(race->divisions).c_str(),
                            std::string(1, division).c_str()));
    }
    if (!race->runsSession(session)) {
      addVerdict(p, Verdict::unknownSession,
                 formatText(session == 'q' ? runsNoQualifying : runsNoRace, raceTitle(*race).c_str()));
    }
  } else {
    addVerdict(p, Verdict::unknownRace, formatText(raceNotInSeason, static_cast<long long>(head.raceNumber)));
  }
  if (p.driver && season.drivers[*p.driver].division != division) {
    const SeasonDriver& d = season.drivers[*p.driver];
    addVerdict(p, Verdict::wrongDivision,
               formatText(rosterHasOther, d.name.c_str(), std::string(1, d.division).c_str()));
  }
  // With an empty roster there is nothing to compare the initials with, so nobody is called
  // unknown.
  if (!season.drivers.empty() && !p.driver) {
    addVerdict(p, Verdict::unknownDriver, formatText(initialsNotOnRoster, printableBytes(*p.initials).c_str()));
  }
  // The name is rebuilt from the contents and compared without regard to case or folder, so
  // "ABCR07G5.RES" in a sub-folder matches "abcr07g5.res".
  std::string expected = packageNameFor(*p.initials, session, *p.race, division);
  if (lowerAscii(baseNameOf(p.file)) != expected) {
    addVerdict(p, Verdict::misnamed, formatText(contentsGiveName, printableBytes(expected).c_str()));
  }
  return p;
}

namespace {

using SessionKey = std::tuple<std::string, int, char, char>;  // initials, race, division, session

// Dereferences four optional fields, so callers test readable() or counts() first.
SessionKey sessionOf(const JudgedPackage& p) { return {*p.initials, *p.race, *p.division, *p.session}; }

// A byte-identical package under the same name is one package sent twice: judged once.
void markCopies(SeasonJudgement& j, const std::vector<std::optional<std::size_t>>& copyOf) {
  // copyOf runs parallel to the packages, and a shorter or empty one marks nothing beyond its end.
  for (std::size_t i = 0; i < copyOf.size() && i < j.packages.size(); ++i) {
    if (!copyOf[i]) continue;
    JudgedPackage& p = j.packages[i];
    // Replaces whatever judgePackage found: the first file already carries those verdicts, and
    // repeating them would count each problem twice.
    p.verdicts = {Verdict::copy};
    p.details = {formatText(copyOfFirst, printableBytes(j.packages[*copyOf[i]].file).c_str())};
  }
}

// A race is to come when the season file says so, or when no package has come in for it nor
// for any later race: a race before the last one run with no package at all was run, and its
// drivers are missing (a misfiled package must not hide them).
void markUpcoming(const SeasonDescription& season, SeasonJudgement& j) {
  // With no usable package this stays 0, so races numbered from 1 are all still to come. With
  // packages for races 1 and 4 it becomes 4: races 2 and 3 count as run, and race 5 is to come.
  int lastRun = 0;
  for (const auto& p : j.packages) {
    if (!p.readable() || p.has(Verdict::copy)) continue;
    const SeasonRace* race = season.findRace(*p.race);
    // A race marked as upcoming does not move the mark, so a package sent early for it does not
    // turn the races before it into run ones.
    if (race && !race->markedUpcoming) lastRun = std::max(lastRun, race->race);
  }
  j.upcoming.clear();
  // One entry per race in the order of season.races, which lets judgeSeason and gridOf use the
  // same index for both lists.
  for (const auto& race : season.races) j.upcoming.push_back(race.markedUpcoming || race.race > lastRun);
  for (auto& p : j.packages) {
    if (!p.readable() || p.has(Verdict::copy)) continue;
    const SeasonRace* race = season.findRace(*p.race);
    if (race && race->markedUpcoming)
      addVerdict(p, Verdict::unknownRace, formatText(stillToCome, race->race, race->name.c_str()));
  }
}

// Works in three steps whose order matters: decisions on named files, then the rejections that an
// acceptance implies, then disqualifications. The later steps leave a package with a decision
// alone, so a named decision wins.
void applyDecisions(const SeasonDescription& season, SeasonJudgement& j) {
  std::map<SessionKey, std::size_t> acceptedIn;  // the accepted package of a session
  for (const auto& d : season.decisions) {
    if (d.decision == Decision::disqualified) continue;
    // The match is exact, case and folder included, against the path relative to the season's
    // folder.
    auto found =
        std::find_if(j.packages.begin(), j.packages.end(), [&](const JudgedPackage& p) { return p.file == d.file; });
    if (found == j.packages.end()) {
      j.decisionProblems.push_back({d.path, formatText(notUnderFolder, printableBytes(d.file).c_str())});
      continue;
    }
    found->decision = d.decision;
    found->reason = d.reason;
    // An unreadable package may be accepted, but it has no session to claim, so it cannot reject
    // others.
    if (d.decision != Decision::accepted || !found->readable()) continue;
    auto index = static_cast<std::size_t>(found - j.packages.begin());
    // emplace keeps the first entry, so the first acceptance listed holds the session. The second
    // package stays accepted too, and the conflict is reported as a decision problem.
    auto [at, fresh] = acceptedIn.emplace(sessionOf(*found), index);
    if (!fresh) {
      j.decisionProblems.push_back(
          {d.path, formatText(acceptedTwice, printableBytes(j.packages[at->second].file).c_str(),
                              printableBytes(found->file).c_str())});
    }
  }
  // Accepting a package of a session rejects every other package of it.
  for (auto& p : j.packages) {
    if (!p.readable() || p.decision || p.has(Verdict::copy)) continue;
    auto accepted = acceptedIn.find(sessionOf(p));
    if (accepted == acceptedIn.end()) continue;
    p.decision = Decision::rejected;
    p.reason = formatText(rejectedByAcceptance, printableBytes(j.packages[accepted->second].file).c_str());
  }
  for (const auto& d : season.decisions) {
    if (d.decision != Decision::disqualified) continue;
    // Recorded even when the driver sent no package, since isDisqualified reads this list to keep
    // the session from being listed as missing.
    j.disqualified.push_back({d.race, d.division, d.session, d.initials, season.findDriver(d.initials), d.reason});
    for (auto& p : j.packages) {
      // counts() is tested before sessionOf, which needs the fields it dereferences. A package
      // accepted by name keeps that decision here.
      if (p.counts() && !p.decision && sessionOf(p) == SessionKey{d.initials, d.race, d.division, d.session}) {
        p.decision = Decision::disqualified;
        p.reason = d.reason;
      }
    }
  }
}

// Leaves the division out of the comparison, in line with the keys used for missing entries and
// grid cells.
bool isDisqualified(const SeasonJudgement& j, const std::string& initials, int race, char session) {
  return std::any_of(j.disqualified.begin(), j.disqualified.end(), [&](const Disqualification& d) {
    return d.initials == initials && d.race == race && d.session == session;
  });
}

}  // namespace

// Takes packages and copyOf in the same order and runs the passes that need the whole season.
// Copies are marked first because the next two passes skip them, and clean is settled last, once
// no pass can add another verdict.
SeasonJudgement judgeSeason(const SeasonDescription& season, std::vector<JudgedPackage> packages,
                            const std::vector<std::optional<std::size_t>>& copyOf) {
  SeasonJudgement j;
  j.packages = std::move(packages);
  markCopies(j, copyOf);
  markUpcoming(season, j);
  applyDecisions(season, j);

  // The same session sent more than once: every package of it that counts is listed, each
  // naming the others.
  std::map<SessionKey, std::vector<std::size_t>> sessions;
  for (std::size_t i = 0; i < j.packages.size(); ++i) {
    if (j.packages[i].counts()) sessions[sessionOf(j.packages[i])].push_back(i);
  }
  // For three packages A, B and C of one session, A's detail names "B, C", B's names "A, C" and
  // C's names "A, B".
  for (const auto& [key, copies] : sessions) {
    if (copies.size() < 2) continue;
    for (std::size_t i : copies) {
      std::string others;
      for (std::size_t k : copies) {
        if (k != i) others += (others.empty() ? "" : ", ") + printableBytes(j.packages[k].file);
      }
      addVerdict(j.packages[i], Verdict::duplicate, formatText(duplicateOf, others.c_str()));
    }
  }

  // A session of the roster in a race run that no package fills (a package in the other
  // division fills it: it is judged a wrong division, not missing).
  std::set<std::tuple<std::string, int, char>> sent;
  for (const auto& p : j.packages) {
    if (p.counts()) sent.insert({*p.initials, *p.race, *p.session});
  }
  for (std::size_t d = 0; d < season.drivers.size(); ++d) {
    const SeasonDriver& driver = season.drivers[d];
    for (std::size_t r = 0; r < season.races.size(); ++r) {
      const SeasonRace& race = season.races[r];
      // upcoming[r] belongs to season.races[r]. Nobody is missing from a race still to come or
      // from one that does not run the driver's division.
      if (j.upcoming[r] || !race.runsDivision(driver.division)) continue;
      for (char session : std::string_view("qr")) {
        if (race.runsSession(session) && !sent.count({driver.initials, race.race, session}) &&
            !isDisqualified(j, driver.initials, race.race, session)) {
          // The last field is the driver's index in the roster, not a count.
          j.missing.push_back({race.race, driver.division, session, d});
        }
      }
    }
  }

  for (auto& p : j.packages) {
    // Sorting comes before the names are joined below, so the detail lists them in a fixed order.
    sortVerdicts(p.verdicts);
    // Accepted: clean, with what it was judged kept in its details.
    if (p.decision == Decision::accepted && !p.verdicts.empty()) {
      // Gathered before the verdicts are cleared, since this detail is the last trace of them. An
      // accepted package found flagged and misnamed gets "judged flagged, misnamed before the
      // directors' decision" as its first detail.
      std::string judged;
      for (Verdict v : p.verdicts) judged += (judged.empty() ? "" : ", ") + std::string(verdictName(v));
      p.details.insert(p.details.begin(), formatText(judgedBeforeDecision, judged.c_str()));
      p.verdicts.clear();
    }
    // The one place where a package becomes clean, so clean does not stand beside another verdict
    // on a package.
    if (p.verdicts.empty()) p.verdicts.push_back(Verdict::clean);
    // A package with two verdicts is counted under both, so the counts can add up to more than the
    // number of packages.
    for (Verdict v : p.verdicts) ++j.counts[static_cast<std::size_t>(v)];
  }
  // Missing is a property of the season and not of a package, so its count comes from the list.
  j.counts[static_cast<std::size_t>(Verdict::missing)] = j.missing.size();
  return j;
}

// Finds which files share a name, reads and judges the files one by one, then hands the results to
// judgeSeason. Each file adds exactly one entry to packages, readable or not, so that list, files
// and copyOf share their indices.
SeasonJudgement judgeSeasonFiles(const SeasonDescription& season, const std::vector<SeasonFile>& files,
                                 std::optional<std::size_t> raceCfgLength) {
  std::vector<JudgedPackage> packages;
  packages.reserve(files.size());
  // A package that shares its name (without case) with another may be a copy of it: only
  // those are kept to be compared byte for byte. Names sorted once, then neighbours compared:
  // a season's thousand packages of distinct names cost no map.
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const auto& f : files) names.push_back(lowerAscii(baseNameOf(f.relative)));
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Ties are broken by index, so files of one name stand next to each other in the order in which
  // they were listed.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return names[a] != names[b] ? names[a] < names[b] : a < b; });
  // sameNameBefore[i]: the earlier files of i's name, in path order.
  std::vector<std::vector<std::size_t>> sameNameBefore(files.size());
  // Walks back from each file to the start of its run of equal names. If files 0, 3 and 5 share a
  // name, file 3 gets {0} and file 5 gets {0, 3}.
  for (std::size_t k = 1; k < order.size(); ++k) {
    std::size_t first = k;
    while (first > 0 && names[order[first - 1]] == names[order[k]]) --first;
    for (std::size_t e = first; e < k; ++e) sameNameBefore[order[k]].push_back(order[e]);
  }
  std::vector<bool> shared(files.size(), false);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Marks both sides, because the earlier file must also be read whole to be there for
    // comparison.
    for (std::size_t k : sameNameBefore[i]) shared[i] = shared[k] = true;
  }
  std::vector<std::optional<std::size_t>> copyOf(files.size());
  // Holds the bytes of files with a shared name that are not copies themselves, by file index,
  // until the season has been read.
  std::map<std::size_t, Bytes> kept;
  // One file in memory at a time, always in the same buffer: a season's folder may hold
  // thousands of packages. Of a package that no other shares its name with, only the pieces
  // that judging looks at are read; one that may be a copy is read whole, to be compared.
  Bytes buffer;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    // Its bytes are a view into buffer, which the next file overwrites, so they must be judged or
    // copied within this turn of the loop.
    PackagePieces read;
    if (shared[i]) {
      auto whole = whole_files::readFileInto(f.path, package_format::maxPackageLength, buffer);
      read = {whole.outcome, whole.length, std::move(whole.reason), {}};
      if (whole.outcome == whole_files::FileRead::Outcome::read) {
        // Cut to the file's own length, since a reused buffer may be longer than the file just
        // read.
        read.bytes = ByteSpan(buffer).first(static_cast<std::size_t>(whole.length));
      }
    } else {
      read = readPackagePieces(f.path, buffer);
    }
    if (read.outcome == whole_files::FileRead::Outcome::read) {
      if (shared[i]) {
        for (std::size_t k : sameNameBefore[i]) {
          auto earlier = kept.find(k);
          // An earlier file is absent from kept when it could not be read or was itself a copy. In
          // the second case the original is still there to match. The four-iterator form of equal
          // also finds files of different length unequal.
          if (earlier != kept.end() &&
              std::equal(earlier->second.begin(), earlier->second.end(), read.bytes.begin(), read.bytes.end())) {
            copyOf[i] = k;
            break;
          }
        }
        if (!copyOf[i]) kept.emplace(i, Bytes(read.bytes.begin(), read.bytes.end()));
      }
      // A copy is judged as well, which keeps the indices in step; markCopies then replaces its
      // verdicts.
      packages.push_back(judgePackage(season, f.relative, read.bytes, raceCfgLength));
    } else if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
      packages.push_back(tooLongPackage(f.relative, read.length));
    } else {
      packages.push_back(unreadablePackage(f.relative, read.reason));
    }
  }
  return judgeSeason(season, std::move(packages), copyOf);
}

// Lays the judgement out as rows of drivers and columns of race sessions. It changes nothing in
// the judgement and can be called on its own once judgeSeason has run.
SeasonGrid gridOf(const SeasonDescription& season, const SeasonJudgement& judgement) {
  SeasonGrid grid;
  for (std::size_t r = 0; r < season.races.size(); ++r) {
    // The bounds test lets a judgement without upcoming flags through; its races then count as not
    // upcoming.
    bool upcoming = r < judgement.upcoming.size() && judgement.upcoming[r];
    for (char session : std::string_view("qr")) {
      if (season.races[r].runsSession(session)) grid.columns.push_back({r, session, upcoming});
    }
  }
  for (std::size_t d = 0; d < season.drivers.size(); ++d) grid.rows.push_back({season.drivers[d].initials, d});
  // A set, so a driver off the roster gets one row however many packages came in, and these rows
  // follow the roster's in sorted order.
  std::set<std::string> unknown;
  for (const auto& p : judgement.packages) {
    if (p.counts() && !p.driver) unknown.insert(*p.initials);
  }
  for (const auto& initials : unknown) grid.rows.push_back({initials, std::nullopt});

  // Keyed without the division, so a package sent in the wrong division still lands in its
  // driver's cell, where it shows as W.
  std::map<std::tuple<std::string, int, char>, std::vector<std::size_t>> bySession;
  for (std::size_t i = 0; i < judgement.packages.size(); ++i) {
    const auto& p = judgement.packages[i];
    if (p.counts()) bySession[{*p.initials, *p.race, *p.session}].push_back(i);
  }
  grid.cells.assign(grid.rows.size(), std::vector<GridCell>(grid.columns.size()));
  for (std::size_t row = 0; row < grid.rows.size(); ++row) {
    for (std::size_t col = 0; col < grid.columns.size(); ++col) {
      const SeasonRace& race = season.races[grid.columns[col].race];
      char session = grid.columns[col].session;
      GridCell& cell = grid.cells[row][col];
      const auto& driver = grid.rows[row].driver;
      const std::string& initials = grid.rows[row].initials;
      // False for rows off the roster, so those cells are not marked missing or upcoming.
      cell.expected = driver && race.runsDivision(season.drivers[*driver].division);
      auto found = bySession.find({initials, race.race, session});
      if (found != bySession.end()) cell.packages = found->second;
      for (std::size_t i : cell.packages) {
        const auto& verdicts = judgement.packages[i].verdicts;
        cell.verdicts.insert(cell.verdicts.end(), verdicts.begin(), verdicts.end());
      }
      cell.disqualified = isDisqualified(judgement, initials, race.race, session);
      // A package that did arrive takes precedence: its verdicts are shown even in a race still to
      // come.
      cell.upcoming = cell.packages.empty() && cell.expected && grid.columns[col].upcoming;
      if (cell.packages.empty() && cell.expected && !cell.upcoming && !cell.disqualified) {
        cell.verdicts.push_back(Verdict::missing);
      }
      // Duplicates must go before the size is tested: two clean packages shrink to a single clean,
      // which the step below then keeps.
      sortVerdicts(cell.verdicts);
      // A cell is clean only when every package in it is.
      if (cell.verdicts.size() > 1) {
        cell.verdicts.erase(std::remove(cell.verdicts.begin(), cell.verdicts.end(), Verdict::clean),
                            cell.verdicts.end());
      }
      // A disqualification decides the code before anything else, but the cell's verdicts and
      // packages stay available beside it.
      if (cell.disqualified) {
        cell.code = disqualifiedCode;
      } else if (cell.upcoming) {
        cell.code = upcomingCode;
      } else {
        // Codes are joined in sorted order, so flagged and duplicate give "FD". A cell where
        // nothing is expected and nothing arrived keeps an empty code.
        for (Verdict v : cell.verdicts) cell.code += verdictCode(v);
      }
    }
  }
  return grid;
}

}  // namespace gridlog::rd
