// The four ways a judged season is written: the terminal's grid and problem list, the CSV for
// a spreadsheet, the JSON for other tools, and the web page that a league puts on its site.
// Each writes the same model (season.h): the same packages, verdicts, details and cells.
#pragma once

#include <ostream>
#include <string>

#include "rd/event_description.h"
#include "rd/season.h"

namespace gridlog::rd {

struct SeasonView {
  const SeasonDescription& season;
  const SeasonJudgement& judgement;
  const SeasonGrid& grid;
  // The terminal's width in columns, and the races that its grid shows (indexes into the
  // season's races; empty: all).
  std::size_t width = defaultWidth;
  std::vector<std::size_t> races = {};

  static constexpr std::size_t defaultWidth = 80;
  bool shows(std::size_t race) const;
};

// The grid (one row per driver, a short code in each cell) in blocks of races that each fit
// the width, every block with the driver column; each problem on a line of its own with the
// file's whole name, every decision with its reason, and the summary line.
void writeSeasonText(std::ostream& out, const SeasonView& view);
// One row per package, one per missing entry and one per disqualified session that no package
// fills (RFC 4180: quoting, CR LF line ends, no BOM):
// file,race,race_name,division,session,initials,driver,track,verdicts,details,decision,reason
std::string seasonCsv(const SeasonView& view);
// {"league", "season", "races", "drivers", "packages", "missing", "decisions",
// "decisionProblems", "summary"}: every key in every record, null or [] where a fact is not
// known.
Json seasonJson(const SeasonView& view);
Json seasonJson(const SeasonView& view, bool withPackages);
// The same as text, indented, with a line end: each package's record on one line.
std::string seasonJsonText(const SeasonView& view);
// One package's record of the JSON, on one line.
std::string packageRecord(const SeasonDescription& season, const JudgedPackage& package);
// One self-contained static page: inline CSS, no script, nothing from another site.
std::string seasonHtml(const SeasonView& view);

// Shared wording of the writers.
std::string verdictsJoined(const std::vector<Verdict>& verdicts, const char* separator);
std::string detailsJoined(const std::vector<std::string>& details);
// "no package for race 3 (Oval Night), race session, division g"
std::string missingDetail(const SeasonDescription& season, const MissingEntry& entry);
// "1q", "3r": a grid column's heading on the terminal.
std::string columnLabel(const SeasonDescription& season, const GridColumn& column);
// "race 3 (Oval Night), race session, division g"
std::string sessionTitle(const SeasonDescription& season, int race, char session, char division);
// Whether a package of the judgement carries this disqualification.
bool disqualifiedPackage(const SeasonJudgement& judgement, const Disqualification& d);
// "8 races run, 4 to come"
std::string racesRunAndToCome(const SeasonJudgement& judgement);

}  // namespace gridlog::rd
