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
// another site appear in the page. Appended, runs of plain characters whole: a season's grid
// is a thousand cells.
void appendEscaped(std::string& out, std::string_view text) {
  // Start of the run that is not yet copied. For "a<b" the '<' at index 1 copies "a", adds "&lt;"
  // and moves this to 2, and the append after the loop brings the "b".
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case ':':
        entity = "&#58;";
        break;
      default:
        // This continues the for loop, not the switch, so the copying below runs only for a
        // character that has an entity.
        continue;
    }
    // The plain run must go out before its entity, and plainFrom must move only after both, or
    // text would be swapped or doubled. Two special characters side by side give a run of length
    // 0, which appends nothing.
    out.append(text, plainFrom, i - plainFrom);
    out += entity;
    plainFrom = i + 1;
  }
  // The tail after the last entity, or the whole text when nothing needed one. plainFrom is at
  // most text.size(), so the position is valid even for an empty text or one that ends in an
  // entity.
  out.append(text, plainFrom, text.size() - plainFrom);
}

// The form for use inside a + expression. The reserve is only a lower bound, since each entity is
// longer than the character it replaces. Escaping is not idempotent: a second pass would turn
// "&lt;" into "&amp;lt;", so each text goes through here once.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscaped(out, text);
  return out;
}

// Bytes of a package, as the Latin-1 characters they are.
std::string escapedBytes(std::string_view bytes) { return escaped(utf8FromLatin1(bytes)); }

// One verdict's look in the page. className goes into the markup unescaped and must match a class
// rule in styleSheet, or the code loses its colour; colourName is only the word that the legend
// prints.
struct CellStyle {
  Verdict verdict;
  const char* className;
  const char* colourName;
};

// The colour of a package's code is that of its first verdict in this order.
constexpr CellStyle cellStyles[] = {
    {Verdict::flagged, "flagged", "red"},
    {Verdict::mismatched, "mismatched", "orange"},
    {Verdict::wrongDivision, "wrong-division", "purple"},
    {Verdict::unknownDriver, "unknown-driver", "blue"},
    {Verdict::misnamed, "misnamed", "yellow"},
    {Verdict::duplicate, "duplicate", "teal"},
    {Verdict::unknownRace, "unknown-race", "pink"},
    {Verdict::missing, "missing", "grey"},
    {Verdict::clean, "clean", "green"},
};
// These two states of a cell are not verdicts, so they stand outside cellStyles, and writeGrid
// adds their legend entries by hand. Their names too must match rules in styleSheet.
constexpr const char* disqualifiedClass = "disqualified";
constexpr const char* upcomingClass = "upcoming";

// Walks the table and not the package's list, so the order of the verdicts passed in does not
// matter: {duplicate, misnamed} and {misnamed, duplicate} both give the yellow of misnamed. The
// pointer is into the constant table and stays valid.
const CellStyle* styleOf(const std::vector<Verdict>& verdicts) {
  for (const auto& style : cellStyles) {
    if (std::find(verdicts.begin(), verdicts.end(), style.verdict) != verdicts.end()) return &style;
  }
  // Reached for an empty list, or one with no verdict of the table; a caller that may pass such a
  // list has to check for null.
  return nullptr;
}

// className is written as it is, so it must be one of the constants here; only the code is
// escaped.
void appendCodeSpan(std::string& out, const char* className, std::string_view code) {
  out += "<span class=\"code ";
  out += className;
  out += "\">";
  appendEscaped(out, code);
  out += "</span>";
}

// The grid is built for a real season: 30 races of two sessions are 60 columns. Each column
// has a fixed width, its race's name wrapped under its race's columns; the driver column stays in
// place while the grid scrolls and is capped (at most 38 % of a phone's width), a long name
// cut with an ellipsis and whole in its title. No text is smaller than 12 px.
constexpr const char* styleSheet = R"(
:root { color-scheme: light; --ink: #1d232a; --line: #c9d1d9; --muted: #57606a; }
* { box-sizing: border-box; }
body { margin: 0; padding: 1rem; font-family: system-ui, sans-serif; font-size: 16px; color: var(--ink); background: #f6f8fa; line-height: 1.4; }
main { max-width: 100rem; margin: 0 auto; background: #fff; padding: 1rem 1.25rem; border: 1px solid var(--line); border-radius: 6px; }
h1 { margin: 0; font-size: 1.6rem; }
.season { margin: 0.2rem 0 1rem; color: var(--muted); }
h2 { font-size: 1.2rem; margin: 1.5rem 0 0.5rem; border-bottom: 1px solid var(--line); }
h3 { font-size: 1rem; margin: 1rem 0 0.3rem; }
.grid-wrap { overflow-x: auto; max-width: 100%; }
table.grid { border-collapse: separate; border-spacing: 0; font-size: 0.875rem; table-layout: fixed; }
.grid th, .grid td { border-right: 1px solid var(--line); border-bottom: 1px solid var(--line); padding: 0.25rem 0.2rem; text-align: center; vertical-align: top; }
.grid thead th { background: #eef1f4; border-top: 1px solid var(--line); }
.grid th.session, .grid td.cell { width: 4.5rem; min-width: 4.5rem; max-width: 4.5rem; }
.grid .race { display: block; font-weight: bold; white-space: nowrap; }
.grid thead th.session { border-bottom: 0; vertical-align: bottom; }
.grid th.race-head { font-weight: normal; border-top: 0; }
.grid .race-name { display: block; font-weight: normal; font-size: 0.75rem; color: var(--muted); white-space: normal; overflow-wrap: break-word; hyphens: manual; line-height: 1.2; }
.grid th.driver { position: sticky; left: 0; z-index: 1; background: #fff; text-align: left; border-left: 1px solid var(--line);
  width: 14rem; min-width: 7rem; max-width: min(14rem, 38vw); white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.grid thead th.driver { background: #eef1f4; z-index: 2; vertical-align: bottom; }
.ini { font-family: ui-monospace, monospace; color: var(--muted); margin-right: 0.4rem; }
.name { white-space: pre; }
td.cell { font-family: ui-monospace, monospace; font-weight: bold; font-size: 0.875rem; white-space: normal; }
.code { display: inline-block; min-width: 1.6rem; padding: 0 0.15rem; margin: 0.05rem; border-radius: 3px; }
th.upcoming { background: #f6f8fa; color: var(--muted); }
.to-come { display: block; font-weight: normal; font-size: 0.75rem; font-style: italic; }
.clean { background: #c8e6c9; }
.missing { background: #e0e0e0; color: #444; }
.flagged { background: #ef9a9a; }
.mismatched { background: #ffcc80; }
.wrong-division { background: #ce93d8; }
.unknown-driver { background: #90caf9; }
.misnamed { background: #fff59d; }
.duplicate { background: #80cbc4; }
.unknown-race { background: #f8bbd0; }
.disqualified { background: #424242; color: #fff; }
.upcoming { color: #8c959f; }
ul.legend { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.4rem 1rem; font-size: 0.9rem; }
.swatch { display: inline-block; min-width: 2.2rem; text-align: center; font-family: ui-monospace, monospace; font-weight: bold; border: 1px solid var(--line); margin-right: 0.3rem; }
ul.problems { padding-left: 1.2rem; }
ul.problems li { margin: 0.25rem 0; overflow-wrap: anywhere; }
.file { font-family: ui-monospace, monospace; }
.decision { font-style: italic; }
.summary { color: var(--muted); font-size: 0.9rem; }
@media (max-width: 40rem) { body { padding: 0; } main { border: 0; border-radius: 0; padding: 0.75rem; } }
@media print { body { background: #fff; } main { border: 0; } .grid-wrap { overflow: visible; } }
)";

// Declared ahead because writeGrid calls it before its definition. It returns finished markup,
// which must not be escaped again.
std::string nameOf(const SeasonDriver& d);

// Writes one td, its title in words and its content in codes. Both are chosen in the same order,
// disqualified before upcoming before verdicts, so that the words and the code agree; change the
// two chains together. A cell with no state, package or verdict stays blank, which the legend
// explains as "not his division".
void appendCell(std::string& out, const SeasonView& v, const GridCell& cell) {
  const SeasonJudgement& j = v.judgement;
  out += "<td class=\"cell\" title=\"";
  if (cell.disqualified) {
    appendEscaped(out, decisionName(Decision::disqualified));
  } else if (cell.upcoming) {
    out += "to come";
  } else {
    appendEscaped(out, verdictsJoined(cell.verdicts, ", "));
  }
  out += "\">";
  if (cell.disqualified) {
    appendCodeSpan(out, disqualifiedClass, disqualifiedCode);
  } else if (cell.upcoming) {
    // Unlike a disqualification, this state does not stop the loop below: packages held by an
    // upcoming cell follow this code.
    appendCodeSpan(out, upcomingClass, upcomingCode);
  } else if (cell.packages.empty() && !cell.verdicts.empty()) {
    // With no package there is nothing for the loop below to show, so the code for missing is
    // written here. The test for an empty list comes first because styleOf gives null for one, and
    // its result is used directly.
    appendCodeSpan(out, styleOf(cell.verdicts)->className, verdictCode(Verdict::missing));
  }
  // Each package of the cell with its own code and colour: a resent session shows both.
  for (std::size_t i : cell.packages) {
    // The directors' decision stands for the whole cell: its single code is already written, and
    // the codes of the packages are left out.
    if (cell.disqualified) break;
    const CellStyle* style = styleOf(j.packages[i].verdicts);
    // A package whose verdicts have no style keeps its code, only without a colour.
    appendCodeSpan(out, style ? style->className : "", packageCode(j.packages[i]));
  }
  out += "</td>";
}

// Builds the table from the top down: a header row of sessions, a second one of race names, a row
// per driver, then the legend. The driver heading spans both header rows, so the second row starts
// directly with the races. g.cells is read as [row][column] and must match g.rows and g.columns in
// size and order.
void writeGrid(std::string& out, const SeasonView& v) {
  const SeasonDescription& s = v.season;
  const SeasonGrid& g = v.grid;
  out +=
      "<div class=\"grid-wrap\"><table class=\"grid\">\n<thead><tr><th class=\"driver\" rowspan=\"2\" "
      "scope=\"col\">Driver</th>";
  for (const auto& column : g.columns) {
    // column.race is an index into the season's races; race.race is the number that readers see.
    const SeasonRace& race = s.races[column.race];
    out += std::string("<th class=\"session") + (column.upcoming ? " upcoming" : "") + "\" scope=\"col\">";
    // Only 'q' is qualifying; every other session letter is shown as R.
    out += "<span class=\"race\">" + std::to_string(race.race) + " " + (column.session == 'q' ? "Q" : "R") + "</span>";
    if (column.upcoming) out += "<span class=\"to-come\">to come</span>";
    out += "</th>";
  }
  // Under them each race's name, across all its sessions' columns: a name of long words (a
  // "Superspeedway") then breaks between its words; only a word wider than all of them is
  // broken, where its line ends.
  out += "</tr>\n<tr>";
  // The step is not in the loop's head: c moves on by the span that was just written. Columns of
  // races 0, 0, 1 give one heading over two columns and then one over a single column.
  for (std::size_t c = 0; c < g.columns.size();) {
    // Only neighbours are counted, so a race's columns must stand side by side in the grid;
    // otherwise its name would appear once for each separate run. Starting at 1 makes sure that c
    // always moves on.
    std::size_t span = 1;
    while (c + span < g.columns.size() && g.columns[c + span].race == g.columns[c].race) ++span;
    // The look of the whole heading follows the first column of its race.
    out += std::string("<th class=\"race-head") + (g.columns[c].upcoming ? " upcoming" : "") + "\" colspan=\"" +
           std::to_string(span) + "\" scope=\"colgroup\"><span class=\"race-name\">" +
           escaped(s.races[g.columns[c].race].name) + "</span></th>";
    c += span;
  }
  out += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    const auto& row = g.rows[r];
    // The full text for the title, which the style sheet may cut in the visible cell. A row
    // without a driver index has only its initials to identify it.
    std::string whole = row.driver ? s.drivers[*row.driver].name : std::string("(not on the roster)");
    // Initials are raw package bytes and are converted to UTF-8 before escaping, while names from
    // the season go straight to escaped. Inside the title attribute the escaping of the quotation
    // mark is what keeps the attribute whole.
    out += "<tr><th class=\"driver\" scope=\"row\" title=\"" + escaped(whole) + "\"><span class=\"ini\">" +
           escapedBytes(row.initials) + "</span>";
    // nameOf escapes by itself and adds the span that keeps blanks; the fallback text needs only
    // escaping.
    out += row.driver ? nameOf(s.drivers[*row.driver]) : escaped(whole);
    out += "</th>";
    for (std::size_t c = 0; c < g.columns.size(); ++c) appendCell(out, v, g.cells[r][c]);
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n<ul class=\"legend\">";
  // The legend is read from the same table that colours the cells, so a new entry there shows up
  // here as well.
  for (const auto& style : cellStyles) {
    out += "<li><span class=\"swatch " + std::string(style.className) + "\">" + verdictCode(style.verdict) + "</span>" +
           verdictName(style.verdict) + " (" + style.colourName + ")</li>";
  }
  out += std::string("<li><span class=\"swatch ") + disqualifiedClass + "\">" + disqualifiedCode + "</span>" +
         decisionName(Decision::disqualified) + " (black)</li>";
  out += std::string("<li><span class=\"swatch ") + upcomingClass + "\">" + upcomingCode + "</span>to come</li>";
  out += "<li><span class=\"swatch\">&nbsp;</span>not his division</li></ul>\n";
}

// A driver's name whole, its blanks included.
std::string nameOf(const SeasonDriver& d) { return "<span class=\"name\">" + escaped(d.name) + "</span>"; }

// Returns markup that is already escaped, or an empty string when the package gives none of these
// facts. A comma goes before the session only if a name or initials came first.
std::string whoAndWhat(const SeasonDescription& s, const JudgedPackage& p) {
  std::string out;
  if (p.driver) {
    // The initials are read here without a check of their own, so a package with a driver must
    // also have its initials set.
    out += nameOf(s.drivers[*p.driver]) + " (" + escapedBytes(*p.initials) + ")";
  } else if (p.initials) {
    out += escapedBytes(*p.initials);
  }
  if (p.session) out += std::string(out.empty() ? "" : ", ") + sessionWord(*p.session);
  if (p.division) out += ", division " + std::string(1, *p.division);
  return out;
}

// One list item: file, who and what, verdicts, details, then the decision with its reason. The
// later parts are left out with their punctuation when they are empty, so the item reads as a
// sentence either way.
void writePackageProblem(std::string& out, const SeasonDescription& s, const JudgedPackage& p) {
  out += "<li><span class=\"file\">" + escapedBytes(p.file) + "</span>";
  std::string who = whoAndWhat(s, p);
  // who is finished markup from whoAndWhat; escaping it here would print its tags as text.
  if (!who.empty()) out += " &mdash; " + who;
  out += ": <strong>" + escaped(verdictsJoined(p.verdicts, ", ")) + "</strong>";
  if (!p.details.empty()) out += ": " + escaped(detailsJoined(p.details));
  out += ".";
  if (p.decision) {
    out += " <span class=\"decision\"><strong>" + std::string(decisionName(*p.decision)) +
           "</strong> by the directors: " + escaped(p.reason) + ".</span>";
  }
  out += "</li>\n";
}

// Collects the items of each race in a string of its own first, because a heading is wanted only
// where there is something below it. Races come in the season's order, and within a race the
// packages come first, then missing entries, then disqualifications without a package.
void writeProblems(std::string& out, const SeasonView& v) {
  const SeasonDescription& s = v.season;
  const SeasonJudgement& j = v.judgement;
  // The comparison is exact: only a list of the single verdict clean passes, so an empty list
  // counts as a problem too. A package with a decision is listed even when it is clean, so that
  // the decision is seen.
  auto isProblem = [](const JudgedPackage& p) {
    return p.decision || p.verdicts != std::vector<Verdict>{Verdict::clean};
  };
  out += "<h2>Problems</h2>\n";
  bool any = false;
  for (const auto& race : s.races) {
    std::string items;
    for (const auto& p : j.packages) {
      // p.race is optional and equals no number when it is empty; such packages are left for the
      // section after this loop.
      if (p.race == race.race && isProblem(p)) writePackageProblem(items, s, p);
    }
    for (const auto& m : j.missing) {
      if (m.race != race.race) continue;
      // A missing entry names its race by number but its driver by index into the season's roster.
      const SeasonDriver& d = s.drivers[m.driver];
      items += "<li>" + nameOf(d) + " (" + escapedBytes(d.initials) +
               "): <strong>missing</strong>: " + escaped(missingDetail(s, m)) + ".</li>\n";
    }
    for (const auto& d : j.disqualified) {
      // A disqualification that a package carries was already written with that package, decision
      // and reason included; here it would appear twice.
      if (d.race != race.race || disqualifiedPackage(j, d)) continue;
      items +=
          "<li>" +
          (d.driver ? nameOf(s.drivers[*d.driver]) + " (" + escapedBytes(d.initials) + ")" : escapedBytes(d.initials)) +
          ": <span class=\"decision\"><strong>disqualified</strong> by the directors: " +
          escaped(sessionTitle(s, d.race, d.session, d.division)) + ": " + escaped(d.reason) + ".</span></li>\n";
    }
    if (items.empty()) continue;
    any = true;
    out += "<h3>Race " + std::to_string(race.race) + ": " + escaped(race.name) + "</h3>\n<ul class=\"problems\">\n" +
           items + "</ul>\n";
  }
  std::string others;
  for (const auto& p : j.packages) {
    // The complement of the match above: no race at all, or a number that the season does not
    // have. The test for an empty race must come first, since the second half reads the value.
    if ((!p.race || !s.findRace(*p.race)) && isProblem(p)) writePackageProblem(others, s, p);
  }
  if (!others.empty()) {
    any = true;
    out += "<h3>Packages of no race of the season</h3>\n<ul class=\"problems\">\n" + others + "</ul>\n";
  }
  if (!j.decisionProblems.empty()) {
    any = true;
    out += "<h3>Decisions that name no package</h3>\n<ul class=\"problems\">\n";
    for (const auto& p : j.decisionProblems) out += "<li>" + escaped(p.path) + ": " + escaped(p.message) + ".</li>\n";
    out += "</ul>\n";
  }
  // Written only when no section above set the flag, so the heading is never left without text
  // under it.
  if (!any) out += "<p>None: every package is clean and nobody is missing.</p>\n";
}

}  // namespace

// Puts the page together in one string, in the order of the document. All text of the season
// passes through escaped on its way in; the fixed markup and the style sheet do not.
std::string seasonHtml(const SeasonView& v) {
  const SeasonDescription& s = v.season;
  const SeasonJudgement& j = v.judgement;
  // Both guesses serve only to avoid repeated growth of the string and set no limit. 30 drivers by
  // 60 columns reserve 30 * 60 * 80 + 16384 = 160384 bytes.
  constexpr std::size_t cellGuess = 80;
  constexpr std::size_t restGuess = 16384;
  std::string out;
  out.reserve(v.grid.rows.size() * v.grid.columns.size() * cellGuess + restGuess);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The style sheet goes in as it is: escaping would turn each ':' of the CSS into an entity, and
  // a browser does not decode entities inside a style element.
  out += "<title>" + escaped(s.league) + ", season " + escaped(s.season) + "</title>\n<style>" + styleSheet +
         "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>" + escaped(s.league) + "</h1>\n<p class=\"season\">Season " + escaped(s.season) + "</p>\n";
  out += "<h2>Package checks</h2>\n";
  writeGrid(out, v);
  writeProblems(out, v);
  out += "<p class=\"summary\">" + escaped(racesRunAndToCome(j)) + "; " + std::to_string(j.packages.size()) +
         " packages, " + std::to_string(j.missing.size()) + " missing:";
  // counts is read in step with allVerdicts, so entry i must be the count of allVerdicts[i].
  for (std::size_t i = 0; i < allVerdicts.size(); ++i) {
    out += (i == 0 ? " " : ", ") + std::to_string(j.counts[i]) + " " + verdictName(allVerdicts[i]);
  }
  out += ".</p>\n</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace gridlog::rd
