// The season on the terminal, and the wording the writers share.
#include <algorithm>

#include "format/plain_name.h"
#include "rd/latin1.h"
#include "rd/season_writers.h"
#include "rd/text_wrap.h"
#include "util/format_text.h"

namespace gridlog::rd {
namespace {

// A session of a race, as the problems name it: with the race's name when the season gives one.
constexpr Message namedSessionTitle{"race %d (%s), %s, division %s"};
// The title for a race number that the season does not know. The placeholders are filled in order,
// so a change of wording here must keep them in step with the arguments in sessionTitle.
constexpr Message sessionTitleWithoutName{"race %d, %s, division %s"};
constexpr Message qualifying{"qualifying"};
constexpr Message raceSession{"race session"};
constexpr Message noPackageFor{"no package for %s"};
constexpr Message racesRunMessage{"%zu races run, %zu to come"};
constexpr Message raceToCome{"%d %s (%s, %s, to come)"};
constexpr Message upcomingItem{"%s to come"};
constexpr Message seasonHeadline{"%s, season %s: %zu packages, %s\n\n"};
// This and the two lines below end in a line break, which the problem lambda in writeSeasonText
// takes off before it wraps the line.
constexpr Message missingLine{"%s %s: missing: %s\n"};
constexpr Message disqualifiedNamed{"%s %s: disqualified: %s: %s\n"};
constexpr Message disqualifiedUnnamed{"%s: disqualified: %s: %s\n"};
// The leading line break is dropped again by writeSeasonText, which writes its own before the
// wrapped text.
constexpr Message summaryHead{"\n%zu packages, %zu missing:"};
// How far a problem line or the summary carried onto the next line stands in.
constexpr std::size_t problemIndent = 2;

// Columns on a terminal: a UTF-8 name takes one column per character.
std::size_t columnsOf(std::string_view utf8) {
  // Counts the bytes that are not of the form 10xxxxxx, which in UTF-8 only continue a character.
  // An "é" is the bytes C3 A9 and counts once.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A text as wide as the column or wider comes back unchanged and is never cut here; the test also
// keeps the unsigned width - shown from wrapping round. Cutting is the work of fitted.
std::string padded(const std::string& text, std::size_t width) {
  std::size_t shown = columnsOf(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

// The grid's codes that can stand in a cell, in the legend's order.
constexpr Verdict cellVerdicts[] = {Verdict::clean,      Verdict::missing,       Verdict::flagged,
                                    Verdict::mismatched, Verdict::wrongDivision, Verdict::unknownDriver,
                                    Verdict::misnamed,   Verdict::duplicate,     Verdict::unknownRace};

}  // namespace

// The separator goes before each name except the first, so none is left at the end; an empty list
// gives an empty string.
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

// race is the number of the race, not its index. The session letter 'q' gives qualifying and every
// other letter the race session. The division is made a string because the pattern takes text
// there.
std::string sessionTitle(const SeasonDescription& season, int race, char session, char division) {
  const SeasonRace* r = season.findRace(race);
  const char* kind = session == 'q' ? qualifying.c_str() : raceSession.c_str();
  const std::string key(1, division);
  // A null race selects the shorter pattern: race 9, 'q', 'a' then reads "race 9, qualifying,
  // division a".
  return r ? formatText(namedSessionTitle, race, r->name.c_str(), kind, key.c_str())
           : formatText(sessionTitleWithoutName, race, kind, key.c_str());
}

std::string missingDetail(const SeasonDescription& season, const MissingEntry& entry) {
  // The title is a temporary, but it lives to the end of the whole expression, so its c_str() is
  // valid during the call.
  return formatText(noPackageFor, sessionTitle(season, entry.race, entry.session, entry.division).c_str());
}

// All of race, session, division and initials must agree, and the package must carry the decision
// itself. A fact that the package lacks is an empty optional, which equals no value, so such a
// package does not match. Both writers use this to avoid naming a disqualification twice.
bool disqualifiedPackage(const SeasonJudgement& judgement, const Disqualification& d) {
  return std::any_of(judgement.packages.begin(), judgement.packages.end(), [&](const JudgedPackage& p) {
    return p.decision == Decision::disqualified && p.race == d.race && p.session == d.session &&
           p.division == d.division && p.initials == d.initials;
  });
}

std::string racesRunAndToCome(const SeasonJudgement& judgement) {
  return formatText(racesRunMessage, judgement.racesRun(), judgement.racesToCome());
}

std::string columnLabel(const SeasonDescription& season, const GridColumn& column) {
  // column.race is an index, so the number is looked up: an entry with race number 12 and session
  // 'q' gives "12q".
  return std::to_string(season.races[column.race].race) + column.session;
}

// Takes an index into the season's races, not a race number; a caller that holds a number has to
// find the index first.
bool SeasonView::shows(std::size_t race) const {
  return races.empty() || std::find(races.begin(), races.end(), race) != races.end();
}

namespace {

// The longest a driver's name stands in the grid: a longer one is cut, whole in the problems.
constexpr std::size_t longestShownName = 24;
// The mark and the gap below are plain ASCII, so their size() is also their width in columns; the
// arithmetic below relies on it.
constexpr std::string_view cutMark = "...";
constexpr std::string_view columnGap = "  ";

// The first `width` columns of a UTF-8 text, cut with "..." when it is longer.
std::string fitted(const std::string& text, std::size_t width) {
  // Measured in columns, so a name whose accented letters take two bytes each is not cut too
  // early.
  if (columnsOf(text) <= width) return text;
  // Columns left for the text beside the mark. A width of 10 keeps 7 characters and adds "..."; a
  // width of 3 or less keeps none. The test prevents an unsigned underflow.
  std::size_t keep = width > cutMark.size() ? width - cutMark.size() : 0;
  std::size_t columns = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    // next moves on to the start of the following character, so the cut at end never falls inside
    // a multi-byte one.
    std::size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (columns + 1 > keep) break;
    ++columns;
    end = next;
  }
  // The mark itself is cut when the width is below its own length: for a width of 2 the result is
  // "..", which still fits.
  return text.substr(0, end) + std::string(cutMark.substr(0, width - columns));
}

// For a line of blanks only, or an empty one, the search returns npos; adding 1 wraps to 0 and the
// result is empty.
std::string trimmed(const std::string& line) { return line.substr(0, line.find_last_not_of(' ') + 1); }

// Items joined by ", " after a heading, wrapped between words at the width with the
// continuation indented (a word wider than the width stands whole on its line).
void writeWrapped(std::ostream& out, const std::string& heading, const std::vector<std::string>& items,
                  std::size_t width) {
  constexpr std::string_view indent = "  ";
  std::string text = heading;
  // The comma is attached to the item before the blank, so a wrap leaves it at the end of the line
  // and never at the start of the next.
  for (std::size_t i = 0; i < items.size(); ++i) text += " " + items[i] + (i + 1 < items.size() ? "," : "");
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    // Steps over the blank. After the last word this lies beyond the text, which ends the loop.
    at = end + 1;
    if (line.empty()) {
      line = word;
    } else if (columnsOf(line) + 1 + columnsOf(word) > width && columnsOf(line) > indent.size()) {
      // Reached when the line, a blank and the word exceed the width: 76 + 1 + 4 = 81 columns
      // break at 80. A line no longer than the indent is not written out, so no line of blanks
      // alone appears.
      out << line << "\n";
      line = std::string(indent) + word;
    } else {
      line += " " + word;
    }
  }
  // The last line is still pending when the words run out, since the loop writes a line only when
  // the next one begins.
  out << line << "\n";
}

// One race for the "races:" list. A race with one event for all names its file once; otherwise
// each division's letter stands before its file. The race must have at least one event, because
// the first is read in both cases.
std::string raceEvents(const SeasonRace& race, bool upcoming) {
  std::string events;
  if (race.oneEvent) {
    events = printableName(race.events.front().file);
  } else {
    for (const auto& e : race.events)
      events += (events.empty() ? "" : ", ") + std::string(1, e.division) + " " + printableName(e.file);
  }
  const std::string name = printableName(race.name);
  // The track comes from the first event, also when the divisions have files of their own.
  const std::string track = printableBytes(race.events.front().event.trackName);
  return upcoming ? formatText(raceToCome, race.race, name.c_str(), events.c_str(), track.c_str())
                  : formatText("%d %s (%s, %s)", race.race, name.c_str(), events.c_str(), track.c_str());
}

// First settles all the widths, then writes the grid in blocks, each with the driver column again.
// The widths are computed once for the whole grid, so the columns line up in the same way in every
// block.
void writeGridBlocks(std::ostream& out, const SeasonView& view) {
  const SeasonDescription& s = view.season;
  const SeasonGrid& g = view.grid;
  // The width of the heading "ini", which the column never goes below.
  std::size_t initialsWidth = 3;
  for (const auto& row : g.rows) initialsWidth = std::max(initialsWidth, printableBytes(row.initials).size());
  // Indexes into g.columns of the columns to show, in grid order. The blocks below run over this
  // list, so k counts picked columns and picked[k] leads back to the grid.
  std::vector<std::size_t> picked;
  for (std::size_t c = 0; c < g.columns.size(); ++c) {
    if (view.shows(g.columns[c].race)) picked.push_back(c);
  }
  // Indexed by grid column, not by place in picked; entries of columns that are not shown stay 0
  // and are not read.
  std::vector<std::size_t> widths(g.columns.size());
  std::size_t widest = 0;
  for (std::size_t c : picked) {
    std::size_t w = columnLabel(s, g.columns[c]).size();
    for (const auto& cells : g.cells) w = std::max(w, cells[c].code.size());
    widths[c] = w;
    widest = std::max(widest, w);
  }
  // The driver column: initials and the roster's name, cut so that at least one race column
  // fits beside it.
  std::size_t nameWidth = std::string_view("driver").size();
  for (const auto& row : g.rows) {
    if (row.driver) nameWidth = std::max(nameWidth, columnsOf(printableName(s.drivers[*row.driver].name)));
  }
  nameWidth = std::min(nameWidth, longestShownName);
  std::size_t fixed = initialsWidth + columnGap.size();
  // What is left for the name beside the initials, two gaps and the widest column. With a width of
  // 20, initials of 3 and a widest column of 3 that is 20 - 5 - 2 - 3 = 10. The sum is compared
  // before subtracting because the values are unsigned; when nothing is left, the name gets 1.
  std::size_t room =
      view.width > fixed + columnGap.size() + widest ? view.width - fixed - columnGap.size() - widest : 1;
  nameWidth = std::max<std::size_t>(1, std::min(nameWidth, room));

  std::size_t first = 0;
  // The second half lets one pass run when no column is picked, so the drivers are still listed.
  while (first < picked.size() || (picked.empty() && first == 0)) {
    // As many races' columns as fit the width; a race's sessions stay together where they can.
    std::size_t used = fixed + nameWidth;
    std::size_t end = first;
    // The first column of a block is taken whatever its width, so each block moves on. With 29
    // columns used by initials and name, and race columns 2 wide, twelve fit in 80: 29 + 12 * 4 =
    // 77.
    while (end < picked.size() && (end == first || used + columnGap.size() + widths[picked[end]] <= view.width)) {
      used += columnGap.size() + widths[picked[end]];
      ++end;
    }
    // Gives the last column back when the next one belongs to the same race. If three of 1q 1r 2q
    // 2r fit, 2q moves on to stand beside 2r. A block of a single column keeps it, or the loop
    // would not advance.
    if (end < picked.size() && end > first + 1 && g.columns[picked[end]].race == g.columns[picked[end - 1]].race) --end;
    if (first > 0) out << "\n";
    std::string header = padded("ini", initialsWidth) + std::string(columnGap) + padded("driver", nameWidth);
    for (std::size_t k = first; k < end; ++k) {
      header += std::string(columnGap) + padded(columnLabel(s, g.columns[picked[k]]), widths[picked[k]]);
    }
    out << trimmed(header) << "\n";
    for (std::size_t r = 0; r < g.rows.size(); ++r) {
      const auto& row = g.rows[r];
      // A row that is not on the roster gets an empty name, which is padded like the others so
      // that its codes stay in line.
      std::string name = row.driver ? fitted(printableName(s.drivers[*row.driver].name), nameWidth) : "";
      std::string line =
          padded(printableBytes(row.initials), initialsWidth) + std::string(columnGap) + padded(name, nameWidth);
      for (std::size_t k = first; k < end; ++k) {
        line += std::string(columnGap) + padded(g.cells[r][picked[k]].code, widths[picked[k]]);
      }
      out << trimmed(line) << "\n";
    }
    // With nothing picked, first would stay 0 and the loop's condition would hold for ever.
    if (picked.empty()) break;
    first = end;
  }
}

// An extra verdict, an empty list or a decision each make this false, and the package is then
// listed among the problems.
bool plainlyClean(const JudgedPackage& p) { return !p.decision && p.verdicts == std::vector<Verdict>{Verdict::clean}; }

}  // namespace

// Writes the headline, the grid, the lists of races and codes, the problems and the summary, in
// that order. The choice of races narrows the grid, the race list and the problems of those races;
// the totals in the headline and the summary remain those of the whole season.
void writeSeasonText(std::ostream& out, const SeasonView& view) {
  const SeasonDescription& s = view.season;
  const SeasonJudgement& j = view.judgement;
  out << formatText(seasonHeadline, printableName(s.league).c_str(), printableName(s.season).c_str(), j.packages.size(),
                    racesRunAndToCome(j).c_str());
  writeGridBlocks(out, view);

  std::vector<std::string> races;
  for (std::size_t i = 0; i < s.races.size(); ++i) {
    // upcoming is read by the same index as the races; a race beyond its end is treated as not
    // upcoming.
    if (view.shows(i)) races.push_back(raceEvents(s.races[i], i < j.upcoming.size() && j.upcoming[i]));
  }
  out << "\n";
  writeWrapped(out, "races:", races, view.width);
  std::vector<std::string> codes;
  for (Verdict v : cellVerdicts) codes.push_back(std::string(verdictCode(v)) + " " + verdictName(v));
  codes.push_back(std::string(disqualifiedCode) + " " + decisionName(Decision::disqualified));
  codes.push_back(formatText(upcomingItem, std::string(upcomingCode).c_str()));
  writeWrapped(out, "codes:", codes, view.width);

  // A problem of a race that the grid does not show is left out with it.
  auto shown = [&](const std::optional<int>& race) {
    // Problems carry a race number while shows takes an index, hence the search.
    for (std::size_t i = 0; i < s.races.size(); ++i) {
      if (race == s.races[i].race) return view.shows(i);
    }
    // A problem with no race, or with a number that the season does not have, belongs to no column
    // that could be hidden, so it is always written.
    return true;
  };
  // Each problem is a line of its own, carried on at the width with its continuation indented.
  bool anyProblem = false;
  // The blank line before the problems is written with the first of them, so a season without
  // problems leaves no gap. Lines from the message patterns end in a line break and those built by
  // hand do not; taking it off here lets both go to wrapLine alike.
  auto problem = [&](std::string line) {
    if (!anyProblem) out << "\n";
    anyProblem = true;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    out << wrapLine(line, view.width, problemIndent);
  };
  for (const auto& p : j.packages) {
    if (plainlyClean(p) || !shown(p.race)) continue;
    // The file name is raw bytes of a package and goes through printableBytes, while details and
    // reasons are text and go through printableName.
    std::string line = printableBytes(p.file) + ": " + verdictsJoined(p.verdicts, ", ");
    if (!p.details.empty()) line += ": " + printableName(detailsJoined(p.details));
    if (p.decision) line += " [" + std::string(decisionName(*p.decision)) + ": " + printableName(p.reason) + "]";
    problem(std::move(line));
  }
  for (const auto& m : j.missing) {
    if (!shown(m.race)) continue;
    const SeasonDriver& d = s.drivers[m.driver];
    problem(formatText(missingLine, printableBytes(d.initials).c_str(), printableName(d.name).c_str(),
                       printableName(missingDetail(s, m)).c_str()));
  }
  for (const auto& d : j.disqualified) {
    if (!shown(d.race) || disqualifiedPackage(j, d)) continue;  // named with its package above
    const std::string initials = printableBytes(d.initials);
    const std::string title = printableName(sessionTitle(s, d.race, d.session, d.division));
    const std::string reason = printableName(d.reason);
    // Without a roster entry only the initials are known, so the pattern without a name is used.
    if (d.driver) {
      problem(formatText(disqualifiedNamed, initials.c_str(), printableName(s.drivers[*d.driver].name).c_str(),
                         title.c_str(), reason.c_str()));
    } else {
      problem(formatText(disqualifiedUnnamed, initials.c_str(), title.c_str(), reason.c_str()));
    }
  }
  // These are not filtered by the chosen races: they appear whichever part of the grid is shown.
  for (const auto& p : j.decisionProblems) problem(p.path + ": " + printableName(p.message));

  std::string summary = formatText(summaryHead, j.packages.size(), j.missing.size());
  // The position in allVerdicts is also the position in counts, so the two must keep the same
  // order. Verdicts with a count of 0 are listed too.
  for (std::size_t i = 0; i < allVerdicts.size(); ++i) {
    summary += (i == 0 ? " " : ", ") + std::to_string(j.counts[i]) + " " + std::string(verdictName(allVerdicts[i]));
  }
  // The summary's opening line break stands before it, the rest is carried on at the width.
  out << "\n" << wrapLine(std::string_view(summary).substr(1), view.width, problemIndent);
}

}  // namespace gridlog::rd
