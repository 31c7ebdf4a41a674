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
};

// The grid (one row per driver, a short code in each cell), each problem on a line of its own
// with the file's whole name, and the summary line.
void writeSeasonText(std::ostream& out, const SeasonView& view);
// One row per package and one per missing entry (RFC 4180 quoting, LF line ends, no BOM):
// file,race,race_name,division,session,initials,driver,track,verdicts,details
std::string seasonCsv(const SeasonView& view);
// {"league", "season", "races", "drivers", "packages", "missing", "summary"}: every key in every
// record, null or [] where a fact is not known.
Json seasonJson(const SeasonView& view);
// One self-contained static page: inline CSS, no script, nothing from another site.
std::string seasonHtml(const SeasonView& view);

// Shared wording of the writers.
std::string verdictsJoined(const std::vector<Verdict>& verdicts, const char* separator);
std::string detailsJoined(const std::vector<std::string>& details);
// "no package for race 3 (Oval Night), race session, division g"
std::string missingDetail(const SeasonDescription& season, const MissingEntry& entry);
// "1q", "3r": a grid column's heading on the terminal.
std::string columnLabel(const SeasonDescription& season, const GridColumn& column);

}  // namespace gridlog::rd
