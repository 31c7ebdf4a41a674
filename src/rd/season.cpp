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
#include "rd/package_report.h"
#include "util/fixed_text.h"

namespace gridlog::rd {
namespace {

namespace pkg = package_format;

constexpr std::string_view packageExtension = ".res";

struct VerdictText {
  Verdict verdict;
  const char* name;
  const char* code;
};

constexpr VerdictText verdictTexts[verdictCount] = {
    {Verdict::clean, "clean", "ok"},
    {Verdict::malformed, "malformed", "X"},
    {Verdict::ambiguous, "ambiguous", "A"},
    {Verdict::flagged, "flagged", "F"},
    {Verdict::mismatched, "mismatched", "M"},
    {Verdict::unknownRace, "unknown race", "R"},
    {Verdict::wrongDivision, "wrong division", "W"},
    {Verdict::unknownSession, "unknown session", "S"},
    {Verdict::unknownDriver, "unknown driver", "U"},
    {Verdict::misnamed, "misnamed", "N"},
    {Verdict::duplicate, "duplicate", "D"},
    {Verdict::missing, "missing", "--"},
};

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
  std::array<char, 8> number{};
  std::snprintf(number.data(), number.size(), "%02d", race);
  return game_names::packageNameFor(game_names::resultsFileName(initials, session, number.data(), division));
}

std::string raceTitle(const SeasonRace& race) { return "race " + std::to_string(race.race) + " (" + race.name + ")"; }

std::string divisionList(const std::string& divisions) {
  return divisions.size() == 1 ? "division " + divisions
                               : "divisions " + std::string(1, divisions[0]) + " and " + std::string(1, divisions[1]);
}

std::string baseNameOf(const std::string& relative) {
  auto slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

void addVerdict(JudgedPackage& p, Verdict v, std::string detail) {
  if (!p.has(v)) p.verdicts.push_back(v);
  p.details.push_back(std::move(detail));
}

void sortVerdicts(std::vector<Verdict>& verdicts) {
  std::sort(verdicts.begin(), verdicts.end());
  verdicts.erase(std::unique(verdicts.begin(), verdicts.end()), verdicts.end());
}

// A package that no session could have written: it stays nobody's.
JudgedPackage unreadableAs(JudgedPackage p, Verdict v, std::string detail) {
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

const std::array<Verdict, verdictCount> allVerdicts = {
    Verdict::clean,         Verdict::malformed,   Verdict::ambiguous,     Verdict::flagged,
    Verdict::mismatched,    Verdict::unknownRace, Verdict::wrongDivision, Verdict::unknownSession,
    Verdict::unknownDriver, Verdict::misnamed,    Verdict::duplicate,     Verdict::missing,
};

const char* verdictName(Verdict verdict) { return verdictTexts[static_cast<std::size_t>(verdict)].name; }
const char* verdictCode(Verdict verdict) { return verdictTexts[static_cast<std::size_t>(verdict)].code; }
const char* sessionWord(char session) { return session == 'q' ? "qualifying" : "race"; }

bool JudgedPackage::has(Verdict v) const { return std::find(verdicts.begin(), verdicts.end(), v) != verdicts.end(); }

int SeasonJudgement::exitStatus() const {
  auto count = [&](Verdict v) { return counts[static_cast<std::size_t>(v)]; };
  if (count(Verdict::malformed) > 0 || count(Verdict::ambiguous) > 0) return 2;
  for (Verdict v : allVerdicts) {
    if (v != Verdict::clean && count(v) > 0) return 1;
  }
  return 0;
}

std::optional<std::vector<SeasonFile>> listSeasonPackages(const std::string& dir, std::string* whyNot) {
  std::string reason;
  std::string failedFolder;
  auto entries = whole_files::listDirectory(dir, true, &reason, &failedFolder);
  if (!entries) {
    if (whyNot) {
      *whyNot = failedFolder.empty() ? "the folder '" + dir + "' cannot be read: " + reason
                                     : "a folder under '" + dir + "' cannot be read: " + reason;
    }
    return std::nullopt;
  }
  std::vector<SeasonFile> files;
  for (auto& entry : *entries) {
    std::string_view name = entry.relative;
    name = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
    if (name.size() <= packageExtension.size() ||
        lowerAscii(name.substr(name.size() - packageExtension.size())) != packageExtension) {
      continue;
    }
    files.push_back({std::move(entry.relative), std::move(entry.path)});
  }
  return files;
}

JudgedPackage unreadablePackage(std::string file, const std::string& reason) {
  JudgedPackage p;
  p.file = std::move(file);
  return unreadableAs(std::move(p), Verdict::malformed, "cannot be read: " + reason);
}

// A file longer than any package: refused by its length, before it is read.
JudgedPackage tooLongPackage(std::string file, std::uint64_t length) {
  JudgedPackage p;
  p.file = std::move(file);
  return unreadableAs(std::move(p), Verdict::malformed,
                      "it has " + std::to_string(length) + " bytes, more than a package can have (at most " +
                          std::to_string(package_format::maxPackageLength) + ")");
}

JudgedPackage judgePackage(const SeasonDescription& season, std::string file, ByteSpan bytes,
                           std::optional<std::size_t> raceCfgLength) {
  JudgedPackage p;
  p.file = std::move(file);
  // The head names the race, and so the event that the package is judged against.
  auto opening = pkg::decodeOpening(bytes);
  const SeasonRace* race = opening ? season.findRace(opening->head.raceNumber) : nullptr;
  PackageOptions options;
  options.raceCfgLength = raceCfgLength;
  options.event = race ? &race->event : nullptr;
  options.factsOnly = true;
  PackageReport report = inspectPackage(p.file, bytes, options);
  if (report.opening) {
    p.track = report.opening->head.trackName;
    p.carCount = report.opening->head.carCount;
  }
  if (!report.package) {
    Verdict v = report.outcome == PackageOutcome::ambiguous ? Verdict::ambiguous : Verdict::malformed;
    return unreadableAs(std::move(p), v, report.problem);
  }
  const pkg::Head& head = report.package->head;
  char division = static_cast<char>(lowerAscii(std::string(1, static_cast<char>(head.divisionKey)))[0]);
  if (division != 'g' && division != 'l') {
    return unreadableAs(std::move(p), Verdict::malformed,
                        "its division key is " + printableBytes(std::string(1, static_cast<char>(head.divisionKey))) +
                            ", neither G nor L");
  }
  if (head.sessionKind > 1) {
    return unreadableAs(std::move(p), Verdict::malformed,
                        "its session is " + std::to_string(head.sessionKind) + ", neither 0 (qualifying) nor 1 (race)");
  }
  char session = head.sessionKind == 0 ? 'q' : 'r';
  p.race = head.raceNumber;
  p.division = division;
  p.session = session;
  p.initials = initialsIn(head);
  p.driver = season.findDriver(*p.initials);
  p.verifyFlag = report.package->trailer.verifyFlag;

  if (*p.verifyFlag != 0) {
    addVerdict(p, Verdict::flagged, "the car check found a car file that no longer held the mandated setup values");
  }
  if (race) {
    for (auto& m : report.mismatches) addVerdict(p, Verdict::mismatched, std::move(m));
    if (!race->runsDivision(division)) {
      addVerdict(p, Verdict::wrongDivision,
                 raceTitle(*race) + " runs " + divisionList(race->divisions) + ", not " + std::string(1, division));
    }
    if (!race->runsSession(session)) {
      addVerdict(p, Verdict::unknownSession,
                 raceTitle(*race) + " runs no " + (session == 'q' ? "qualifying" : "race session"));
    }
  } else {
    addVerdict(p, Verdict::unknownRace, "race " + std::to_string(head.raceNumber) + " is not a race of the season");
  }
  if (p.driver && season.drivers[*p.driver].division != division) {
    const SeasonDriver& d = season.drivers[*p.driver];
    addVerdict(p, Verdict::wrongDivision, "the roster has " + d.name + " in division " + std::string(1, d.division));
  }
  if (!season.drivers.empty() && !p.driver) {
    addVerdict(p, Verdict::unknownDriver, "the initials '" + printableBytes(*p.initials) + "' are not on the roster");
  }
  std::string expected = packageNameFor(*p.initials, session, *p.race, division);
  if (lowerAscii(baseNameOf(p.file)) != expected) {
    addVerdict(p, Verdict::misnamed, "its contents give the name " + printableBytes(expected));
  }
  return p;
}

SeasonJudgement judgeSeason(const SeasonDescription& season, std::vector<JudgedPackage> packages) {
  SeasonJudgement j;
  j.packages = std::move(packages);

  // The same session sent more than once: every copy is listed, each naming the others.
  using SessionKey = std::tuple<std::string, int, char, char>;
  std::map<SessionKey, std::vector<std::size_t>> sessions;
  for (std::size_t i = 0; i < j.packages.size(); ++i) {
    const auto& p = j.packages[i];
    if (p.readable()) sessions[{*p.initials, *p.race, *p.division, *p.session}].push_back(i);
  }
  for (const auto& [key, copies] : sessions) {
    if (copies.size() < 2) continue;
    for (std::size_t i : copies) {
      std::string others;
      for (std::size_t k : copies) {
        if (k != i) others += (others.empty() ? "" : ", ") + printableBytes(j.packages[k].file);
      }
      addVerdict(j.packages[i], Verdict::duplicate, "the same session as " + others);
    }
  }

  // A session of the roster that no package fills (a package in the other division fills it:
  // it is judged a wrong division, not missing).
  std::set<std::tuple<std::string, int, char>> sent;
  for (const auto& p : j.packages) {
    if (p.readable()) sent.insert({*p.initials, *p.race, *p.session});
  }
  for (std::size_t d = 0; d < season.drivers.size(); ++d) {
    const SeasonDriver& driver = season.drivers[d];
    for (const auto& race : season.races) {
      if (!race.runsDivision(driver.division)) continue;
      for (char session : std::string_view("qr")) {
        if (race.runsSession(session) && !sent.count({driver.initials, race.race, session})) {
          j.missing.push_back({race.race, driver.division, session, d});
        }
      }
    }
  }

  for (auto& p : j.packages) {
    if (p.verdicts.empty()) p.verdicts.push_back(Verdict::clean);
    sortVerdicts(p.verdicts);
    for (Verdict v : p.verdicts) ++j.counts[static_cast<std::size_t>(v)];
  }
  j.counts[static_cast<std::size_t>(Verdict::missing)] = j.missing.size();
  return j;
}

SeasonJudgement judgeSeasonFiles(const SeasonDescription& season, const std::vector<SeasonFile>& files,
                                 std::optional<std::size_t> raceCfgLength) {
  std::vector<JudgedPackage> packages;
  packages.reserve(files.size());
  // One file in memory at a time, always in the same buffer: a season's folder may hold
  // thousands of packages.
  Bytes buffer;
  for (const auto& f : files) {
    auto read = whole_files::readFileInto(f.path, package_format::maxPackageLength, buffer);
    if (read.outcome == whole_files::FileRead::Outcome::read) {
      auto bytes = ByteSpan(buffer).first(static_cast<std::size_t>(read.length));
      packages.push_back(judgePackage(season, f.relative, bytes, raceCfgLength));
    } else if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
      packages.push_back(tooLongPackage(f.relative, read.length));
    } else {
      packages.push_back(unreadablePackage(f.relative, read.reason));
    }
  }
  return judgeSeason(season, std::move(packages));
}

SeasonGrid gridOf(const SeasonDescription& season, const SeasonJudgement& judgement) {
  SeasonGrid grid;
  for (std::size_t r = 0; r < season.races.size(); ++r) {
    for (char session : std::string_view("qr")) {
      if (season.races[r].runsSession(session)) grid.columns.push_back({r, session});
    }
  }
  for (std::size_t d = 0; d < season.drivers.size(); ++d) grid.rows.push_back({season.drivers[d].initials, d});
  std::set<std::string> unknown;
  for (const auto& p : judgement.packages) {
    if (p.readable() && !p.driver) unknown.insert(*p.initials);
  }
  for (const auto& initials : unknown) grid.rows.push_back({initials, std::nullopt});

  std::map<std::tuple<std::string, int, char>, std::vector<std::size_t>> bySession;
  for (std::size_t i = 0; i < judgement.packages.size(); ++i) {
    const auto& p = judgement.packages[i];
    if (p.readable()) bySession[{*p.initials, *p.race, *p.session}].push_back(i);
  }
  grid.cells.assign(grid.rows.size(), std::vector<GridCell>(grid.columns.size()));
  for (std::size_t row = 0; row < grid.rows.size(); ++row) {
    for (std::size_t col = 0; col < grid.columns.size(); ++col) {
      const SeasonRace& race = season.races[grid.columns[col].race];
      char session = grid.columns[col].session;
      GridCell& cell = grid.cells[row][col];
      const auto& driver = grid.rows[row].driver;
      cell.expected = driver && race.runsDivision(season.drivers[*driver].division);
      auto found = bySession.find({grid.rows[row].initials, race.race, session});
      if (found != bySession.end()) cell.packages = found->second;
      for (std::size_t i : cell.packages) {
        const auto& verdicts = judgement.packages[i].verdicts;
        cell.verdicts.insert(cell.verdicts.end(), verdicts.begin(), verdicts.end());
      }
      if (cell.packages.empty() && cell.expected) cell.verdicts.push_back(Verdict::missing);
      sortVerdicts(cell.verdicts);
      // A cell is clean only when every package in it is.
      if (cell.verdicts.size() > 1) {
        cell.verdicts.erase(std::remove(cell.verdicts.begin(), cell.verdicts.end(), Verdict::clean),
                            cell.verdicts.end());
      }
      for (Verdict v : cell.verdicts) cell.code += verdictCode(v);
    }
  }
  return grid;
}

}  // namespace gridlog::rd
