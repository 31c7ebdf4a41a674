// The season as a web page that a league can put on its site as it is: one file, inline CSS,
// no script, no font or image from elsewhere, and no address of another site. Every text of a
// package or of the season file is escaped; each grid cell holds its code as well as its
// colour, for colour-blind readers and for print.
#include <algorithm>

#include "rd/latin1.h"
#include "rd/season_writers.h"

namespace gridlog::rd {
namespace {

// & < > " as entities; ':' too, so that no text, whatever it holds, can make an address of
// another site appear in the page.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case ':':
        out += "&#58;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Bytes of a package, as the Latin-1 characters they are.
std::string escapedBytes(std::string_view bytes) { return escaped(utf8FromLatin1(bytes)); }

struct CellStyle {
  Verdict verdict;
  const char* className;
  const char* colourName;
};

// The colour of a cell is that of its first verdict in this order.
constexpr CellStyle cellStyles[] = {
    {Verdict::flagged, "flagged", "red"},
    {Verdict::mismatched, "mismatched", "orange"},
    {Verdict::wrongDivision, "wrong-division", "purple"},
    {Verdict::unknownDriver, "unknown-driver", "blue"},
    {Verdict::misnamed, "misnamed", "yellow"},
    {Verdict::duplicate, "duplicate", "teal"},
    {Verdict::missing, "missing", "grey"},
    {Verdict::clean, "clean", "green"},
};

const CellStyle* styleOf(const GridCell& cell) {
  for (const auto& style : cellStyles) {
    if (std::find(cell.verdicts.begin(), cell.verdicts.end(), style.verdict) != cell.verdicts.end()) return &style;
  }
  return nullptr;
}

constexpr const char* styleSheet = R"(
:root { color-scheme: light; --ink: #1d232a; --line: #c9d1d9; }
* { box-sizing: border-box; }
body { margin: 0; padding: 1rem; font-family: system-ui, sans-serif; color: var(--ink); background: #f6f8fa; line-height: 1.4; }
main { max-width: 64rem; margin: 0 auto; background: #fff; padding: 1rem 1.25rem; border: 1px solid var(--line); border-radius: 6px; }
h1 { margin: 0; font-size: 1.6rem; }
.season { margin: 0.2rem 0 1rem; color: #57606a; }
h2 { font-size: 1.2rem; margin: 1.5rem 0 0.5rem; border-bottom: 1px solid var(--line); }
h3 { font-size: 1rem; margin: 1rem 0 0.3rem; }
.grid-wrap { overflow-x: auto; }
table.grid { border-collapse: collapse; font-size: 0.95rem; }
.grid th, .grid td { border: 1px solid var(--line); padding: 0.3rem 0.5rem; text-align: center; white-space: nowrap; }
.grid th.driver { text-align: left; position: sticky; left: 0; background: #fff; }
.grid thead th { background: #eef1f4; }
.grid .race-name { display: block; font-weight: normal; font-size: 0.8rem; color: #57606a; }
.name { white-space: pre; }
.ini { font-family: ui-monospace, monospace; color: #57606a; margin-right: 0.4rem; }
td.cell { font-family: ui-monospace, monospace; font-weight: bold; min-width: 2.6rem; }
.clean { background: #c8e6c9; }
.missing { background: #e0e0e0; color: #444; }
.flagged { background: #ef9a9a; }
.mismatched { background: #ffcc80; }
.wrong-division { background: #ce93d8; }
.unknown-driver { background: #90caf9; }
.misnamed { background: #fff59d; }
.duplicate { background: #80cbc4; }
ul.legend { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.4rem 1rem; font-size: 0.9rem; }
.swatch { display: inline-block; min-width: 2.2rem; text-align: center; font-family: ui-monospace, monospace; font-weight: bold; border: 1px solid var(--line); margin-right: 0.3rem; }
ul.problems { padding-left: 1.2rem; }
ul.problems li { margin: 0.25rem 0; overflow-wrap: anywhere; }
.file { font-family: ui-monospace, monospace; }
.summary { color: #57606a; font-size: 0.9rem; }
@media (max-width: 40rem) { body { padding: 0; } main { border: 0; border-radius: 0; padding: 0.75rem; } .grid th, .grid td { padding: 0.25rem 0.3rem; } }
@media print { body { background: #fff; } main { border: 0; } .grid-wrap { overflow: visible; } }
)";

std::string nameOf(const SeasonDriver& d);

void writeGrid(std::string& out, const SeasonView& v) {
  const SeasonDescription& s = v.season;
  const SeasonGrid& g = v.grid;
  out += "<div class=\"grid-wrap\"><table class=\"grid\">\n<thead><tr><th class=\"driver\" scope=\"col\">Driver</th>";
  for (std::size_t c = 0; c < g.columns.size(); ++c) {
    const SeasonRace& race = s.races[g.columns[c].race];
    out += "<th scope=\"col\">Race " + std::to_string(race.race) + " " + (g.columns[c].session == 'q' ? "Q" : "R") +
           "<span class=\"race-name\">" + escaped(race.name) + "</span></th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    const auto& row = g.rows[r];
    out += "<tr><th class=\"driver\" scope=\"row\"><span class=\"ini\">" + escapedBytes(row.initials) + "</span>";
    out += row.driver ? nameOf(s.drivers[*row.driver]) : std::string("(not on the roster)");
    out += "</th>";
    for (std::size_t c = 0; c < g.columns.size(); ++c) {
      const GridCell& cell = g.cells[r][c];
      const CellStyle* style = styleOf(cell);
      out += "<td class=\"cell";
      if (style) out += std::string(" ") + style->className;
      out += "\" title=\"" + escaped(verdictsJoined(cell.verdicts, ", ")) + "\">" + escaped(cell.code) + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n<ul class=\"legend\">";
  for (const auto& style : cellStyles) {
    out += "<li><span class=\"swatch " + std::string(style.className) + "\">" + verdictCode(style.verdict) + "</span>" +
           verdictName(style.verdict) + " (" + style.colourName + ")</li>";
  }
  out += "<li><span class=\"swatch\">&nbsp;</span>not his division</li></ul>\n";
}

// A driver's name whole, its blanks included.
std::string nameOf(const SeasonDriver& d) { return "<span class=\"name\">" + escaped(d.name) + "</span>"; }

std::string whoAndWhat(const SeasonDescription& s, const JudgedPackage& p) {
  std::string out;
  if (p.driver) {
    out += nameOf(s.drivers[*p.driver]) + " (" + escapedBytes(*p.initials) + ")";
  } else if (p.initials) {
    out += escapedBytes(*p.initials);
  }
  if (p.session) out += std::string(out.empty() ? "" : ", ") + sessionWord(*p.session);
  if (p.division) out += ", division " + std::string(1, *p.division);
  return out;
}

void writePackageProblem(std::string& out, const SeasonDescription& s, const JudgedPackage& p) {
  out += "<li><span class=\"file\">" + escapedBytes(p.file) + "</span>";
  std::string who = whoAndWhat(s, p);
  if (!who.empty()) out += " &mdash; " + who;
  out += ": <strong>" + escaped(verdictsJoined(p.verdicts, ", ")) + "</strong>: " + escaped(detailsJoined(p.details)) +
         ".</li>\n";
}

void writeProblems(std::string& out, const SeasonView& v) {
  const SeasonDescription& s = v.season;
  const SeasonJudgement& j = v.judgement;
  auto isProblem = [](const JudgedPackage& p) { return p.verdicts != std::vector<Verdict>{Verdict::clean}; };
  out += "<h2>Problems</h2>\n";
  bool any = false;
  for (const auto& race : s.races) {
    std::string items;
    for (const auto& p : j.packages) {
      if (p.race == race.race && isProblem(p)) writePackageProblem(items, s, p);
    }
    for (const auto& m : j.missing) {
      if (m.race != race.race) continue;
      const SeasonDriver& d = s.drivers[m.driver];
      items += "<li>" + nameOf(d) + " (" + escapedBytes(d.initials) +
               "): <strong>missing</strong>: " + escaped(missingDetail(s, m)) + ".</li>\n";
    }
    if (items.empty()) continue;
    any = true;
    out += "<h3>Race " + std::to_string(race.race) + ": " + escaped(race.name) + "</h3>\n<ul class=\"problems\">\n" +
           items + "</ul>\n";
  }
  std::string others;
  for (const auto& p : j.packages) {
    if ((!p.race || !s.findRace(*p.race)) && isProblem(p)) writePackageProblem(others, s, p);
  }
  if (!others.empty()) {
    any = true;
    out += "<h3>Packages of no race of the season</h3>\n<ul class=\"problems\">\n" + others + "</ul>\n";
  }
  if (!any) out += "<p>None: every package is clean and nobody is missing.</p>\n";
}

}  // namespace

std::string seasonHtml(const SeasonView& v) {
  const SeasonDescription& s = v.season;
  const SeasonJudgement& j = v.judgement;
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>" + escaped(s.league) + ", season " + escaped(s.season) + "</title>\n<style>" + styleSheet +
         "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>" + escaped(s.league) + "</h1>\n<p class=\"season\">Season " + escaped(s.season) + "</p>\n";
  out += "<h2>Results</h2>\n";
  writeGrid(out, v);
  writeProblems(out, v);
  out += "<p class=\"summary\">" + std::to_string(j.packages.size()) + " packages, " +
         std::to_string(j.missing.size()) + " missing:";
  for (std::size_t i = 0; i < allVerdicts.size(); ++i) {
    out += (i == 0 ? " " : ", ") + std::to_string(j.counts[i]) + " " + verdictName(allVerdicts[i]);
  }
  out += ".</p>\n</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace gridlog::rd
