// The season on the terminal, and the wording the writers share.
#include <algorithm>

#include "format/plain_name.h"
#include "rd/latin1.h"
#include "rd/season_writers.h"

namespace gridlog::rd {
namespace {

// Columns on a terminal: a UTF-8 name takes one column per character.
std::size_t columnsOf(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
  std::size_t shown = columnsOf(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

// The grid's codes that can stand in a cell, in the legend's order.
constexpr Verdict cellVerdicts[] = {Verdict::clean,      Verdict::missing,       Verdict::flagged,
                                    Verdict::mismatched, Verdict::wrongDivision, Verdict::unknownDriver,
                                    Verdict::misnamed,   Verdict::duplicate};

}  // namespace

std::string verdictsJoined(const std::vector<Verdict>& verdicts, const char* separator) {
  std::string out;
  for (Verdict v : verdicts) out += (out.empty() ? "" : separator) + std::string(verdictName(v));
  return out;
}

std::string detailsJoined(const std::vector<std::string>& details) {
  std::string out;
  for (const auto& d : details) out += (out.empty() ? "" : "; ") + d;
  return out;
}

std::string missingDetail(const SeasonDescription& season, const MissingEntry& entry) {
  const SeasonRace* race = season.findRace(entry.race);
  return "no package for race " + std::to_string(entry.race) + (race ? " (" + race->name + ")" : "") + ", " +
         (entry.session == 'q' ? "qualifying" : "race session") + ", division " + std::string(1, entry.division);
}

std::string columnLabel(const SeasonDescription& season, const GridColumn& column) {
  return std::to_string(season.races[column.race].race) + column.session;
}

void writeSeasonText(std::ostream& out, const SeasonView& view) {
  const SeasonDescription& s = view.season;
  const SeasonJudgement& j = view.judgement;
  const SeasonGrid& g = view.grid;
  out << printableName(s.league) << ", season " << printableName(s.season) << ": " << j.packages.size()
      << " packages\n\n";

  // The driver column: initials and the roster's whole name.
  std::size_t nameWidth = std::string_view("driver").size();
  for (const auto& row : g.rows) {
    if (row.driver) nameWidth = std::max(nameWidth, columnsOf(printableName(s.drivers[*row.driver].name)));
  }
  std::size_t initialsWidth = 3;
  for (const auto& row : g.rows) initialsWidth = std::max(initialsWidth, printableBytes(row.initials).size());
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < g.columns.size(); ++c) {
    std::size_t w = columnLabel(s, g.columns[c]).size();
    for (const auto& cells : g.cells) w = std::max(w, cells[c].code.size());
    widths.push_back(w);
  }
  std::string header = padded("ini", initialsWidth) + "  " + padded("driver", nameWidth);
  for (std::size_t c = 0; c < g.columns.size(); ++c) header += "  " + padded(columnLabel(s, g.columns[c]), widths[c]);
  out << header.substr(0, header.find_last_not_of(' ') + 1) << "\n";
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    const auto& row = g.rows[r];
    std::string line = padded(printableBytes(row.initials), initialsWidth) + "  " +
                       padded(row.driver ? printableName(s.drivers[*row.driver].name) : "", nameWidth);
    for (std::size_t c = 0; c < g.columns.size(); ++c) line += "  " + padded(g.cells[r][c].code, widths[c]);
    out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
  }

  out << "\nraces:";
  for (std::size_t i = 0; i < s.races.size(); ++i) {
    const auto& race = s.races[i];
    out << (i == 0 ? " " : ", ") << race.race << " " << printableName(race.name) << " ("
        << printableName(race.eventFile) << ", " << printableBytes(race.event.trackName) << ")";
  }
  out << "\ncodes:";
  for (std::size_t i = 0; i < std::size(cellVerdicts); ++i) {
    out << (i == 0 ? " " : ", ") << verdictCode(cellVerdicts[i]) << " " << verdictName(cellVerdicts[i]);
  }
  out << "\n";

  bool anyProblem = false;
  for (const auto& p : j.packages) {
    if (p.verdicts == std::vector<Verdict>{Verdict::clean}) continue;
    if (!anyProblem) out << "\n";
    anyProblem = true;
    out << printableBytes(p.file) << ": " << verdictsJoined(p.verdicts, ", ") << ": "
        << printableName(detailsJoined(p.details)) << "\n";
  }
  for (const auto& m : j.missing) {
    if (!anyProblem) out << "\n";
    anyProblem = true;
    const SeasonDriver& d = s.drivers[m.driver];
    out << printableBytes(d.initials) << " " << printableName(d.name)
        << ": missing: " << printableName(missingDetail(s, m)) << "\n";
  }

  out << "\n" << j.packages.size() << " packages, " << j.missing.size() << " missing:";
  for (std::size_t i = 0; i < allVerdicts.size(); ++i) {
    out << (i == 0 ? " " : ", ") << j.counts[i] << " " << verdictName(allVerdicts[i]);
  }
  out << "\n";
}

}  // namespace gridlog::rd
