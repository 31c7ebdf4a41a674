/*
 * Turns a results package's bytes into a judged PackageReport, and prints such reports as text or
 * JSON. inspectPackage works from the front: it decodes the opening, settles the length of the
 * race CFG copy, decodes the package at that split and compares it with the event when one is
 * given. It stops at the first step that fails and keeps the facts found so far. The writers only
 * read finished reports and show the parts that are set, so a malformed package can still show its
 * head. The exit status and the summary counts follow from the outcomes alone.
 */
#include "rd/package_report.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "format/game.h"
#include "format/race_cfg_patch.h"
#include "rd/event_judgement.h"
#include "rd/latin1.h"
#include "rd/text_wrap.h"
#include "util/fixed_text.h"
#include "util/format_text.h"

namespace gridlog::rd {
namespace {

namespace pkg = package_format;

// Filled into both messages that say no trailer was found, so that they describe the same shape.
constexpr Message trailerShape{"flag 0 or 1, the value 100, L, L bytes, one byte, then the end"};
// Why a file is no package, or no package of one race CFG length.
constexpr Message endsInsideHead{"it ends inside its head or its results copy (%zu bytes in all)"};
constexpr Message noLengthFits{"no race CFG length leaves a well-formed trailer (%s)"};
constexpr Message lengthsFit{
    "%zu race CFG lengths leave a well-formed trailer (%s bytes): give the right one with --cfg-length"};
constexpr Message givenLengthFails{"after a race CFG copy of %zu bytes there is no well-formed trailer (%s)"};
// The first value is the finished givenLengthFails text, to which inspectPackage adds the lengths.
constexpr Message lengthsThatFit{"%s; lengths that fit: %s"};
constexpr Message unknownSession{"unknown (%d)"};
constexpr Message cannotBeRead{"cannot be read"};
// The one package's report: the labels of its rows, and the values said in words.
constexpr Message carCountLabel{"car count"};
constexpr Message resultsLengthLabel{"results length"};
constexpr Message raceCfgCopyLabel{"race CFG copy"};
constexpr Message carCheckLabel{"car check"};
constexpr Message car0TextLabel{"car 0 text"};
constexpr Message car0Byte28Label{"car 0 byte 28"};
constexpr Message byteCount{"%zu bytes"};
constexpr Message cleanCheck{"flag %u (every checked car file held the mandated values)"};
constexpr Message flaggedCheck{"flag %u (a car file differed)"};
constexpr Message asTheEventSets{"as the event sets it"};
constexpr Message differsFromEvent{"differs from the event:"};
// The table of several packages.
constexpr Message tableHeading{" race ds cars ini track          results   cfg flag  b28\n"};
constexpr Message extractedAs{"extracted %s"};
constexpr Message summaryLine{"%zu packages: %zu clean, %zu flagged, %zu mismatched, %zu malformed, %zu ambiguous\n"};
constexpr Message summaryWithUnreadable{
    "%zu packages: %zu clean, %zu flagged, %zu mismatched, %zu malformed, %zu ambiguous, %zu cannot be read\n"};

// At least two digits: 28 gives 0x1C and 5 gives 0x05. The longest result is four characters and
// the terminator, which the eight bytes hold.
std::string hexByte(std::uint8_t b) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", static_cast<unsigned>(b));
  return text.data();
}

// Takes the bytes up to the first zero, or all of them when none is zero: A, B, 0 gives AB. They
// are still raw, so callers pass them through printableBytes or utf8FromLatin1 before they are
// written.
std::string initialsOf(const pkg::Head& head) {
  std::string out;
  for (auto b : head.initials) {
    if (b == 0) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

// A byte that is neither kind keeps its number in the text: 7 gives "unknown (7)".
std::string sessionName(std::uint8_t kind) {
  if (kind == 0) return "qualifying";
  if (kind == 1) return "race";
  return formatText(unknownSession, int{kind});
}

// The outcome as the text report says it: an unreadable file is no package at all.
const char* outcomeText(PackageOutcome outcome) {
  return outcome == PackageOutcome::unreadable ? cannotBeRead.c_str() : outcomeName(outcome);
}

// The separator goes before each length but the first, so 512 and 600 give "512, 600"; an empty
// list gives an empty string.
std::string lengthList(const std::vector<std::size_t>& lengths) {
  std::string out;
  for (auto l : lengths) out += (out.empty() ? "" : ", ") + std::to_string(l);
  return out;
}

}  // namespace

// These words are the JSON's outcome values as well as the table's first column, where a name
// longer than outcomeWidth would be cut.
const char* outcomeName(PackageOutcome outcome) {
  switch (outcome) {
    case PackageOutcome::clean:
      return "clean";
    case PackageOutcome::flagged:
      return "flagged";
    case PackageOutcome::mismatched:
      return "mismatched";
    case PackageOutcome::malformed:
      return "malformed";
    case PackageOutcome::ambiguous:
      return "ambiguous";
    case PackageOutcome::unreadable:
      return "unreadable";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so that a
  // compiler can warn about a new outcome left out of it.
  return "malformed";
}

// The report starts as malformed, so an early return for a malformed package only has to set the
// problem. Another outcome is set only for an ambiguous package or after the package has been
// decoded.
PackageReport inspectPackage(std::string file, ByteSpan bytes, const PackageOptions& options) {
  PackageReport report;
  report.file = std::move(file);
  report.opening = pkg::decodeOpening(bytes);
  if (!report.opening) {
    report.problem = formatText(endsInsideHead, bytes.size());
    return report;
  }
  std::size_t raceCfgLength = 0;
  // A given length is tried without a search, and fittingRaceCfgLengths stays empty. Otherwise
  // exactly one length must fit: with none the package is malformed, and with two, say 512 and
  // 600, it is ambiguous and neither is chosen.
  if (options.raceCfgLength) {
    raceCfgLength = *options.raceCfgLength;
  } else {
    report.fittingRaceCfgLengths = pkg::possibleRaceCfgLengths(bytes);
    const auto& fits = report.fittingRaceCfgLengths;
    if (fits.empty()) {
      report.problem = formatText(noLengthFits, trailerShape.c_str());
      return report;
    }
    if (fits.size() > 1) {
      report.outcome = PackageOutcome::ambiguous;
      report.problem = formatText(lengthsFit, fits.size(), lengthList(fits).c_str());
      return report;
    }
    raceCfgLength = fits.front();
  }
  report.package = options.factsOnly ? pkg::decodeFacts(bytes, raceCfgLength, game::raceCfgMinimumLength)
                                     : pkg::decode(bytes, raceCfgLength);
  if (!report.package) {
    report.problem = formatText(givenLengthFails, raceCfgLength, trailerShape.c_str());
    // This search only helps the reader: the lengths that fit are added to the problem's text, but
    // none is used in place of the given one.
    auto fits = pkg::possibleRaceCfgLengths(bytes);
    if (!fits.empty()) report.problem = formatText(lengthsThatFit, report.problem.c_str(), lengthList(fits).c_str());
    return report;
  }
  if (options.event) {
    // Set even when no difference is found: mismatches is empty then too, and only this tells a
    // package that matched from one that was never compared.
    report.judged = true;
    report.mismatches = judgeAgainstEvent(*report.package, *options.event);
  }
  // The flag outranks the differences: a package with flag 1 and two mismatches counts as flagged,
  // and its mismatches are still listed. Without an event, flag 0 is enough for clean.
  if (report.package->trailer.verifyFlag != 0) {
    report.outcome = PackageOutcome::flagged;
  } else if (!report.mismatches.empty()) {
    report.outcome = PackageOutcome::mismatched;
  } else {
    report.outcome = PackageOutcome::clean;
  }
  return report;
}

// The opening and the package stay unset, so the writers show the reason and no facts.
PackageReport unreadableFile(std::string file, std::string reason) {
  PackageReport report;
  report.file = std::move(file);
  report.outcome = PackageOutcome::unreadable;
  report.problem = std::move(reason);
  return report;
}

// The status only rises: flagged, malformed, mismatched in that order give 1, 2, 2, as std::max
// keeps the 2. An empty list gives 0.
int exitStatusFor(const std::vector<PackageReport>& reports) {
  int status = 0;
  for (const auto& r : reports) {
    switch (r.outcome) {
      case PackageOutcome::malformed:
      case PackageOutcome::ambiguous:
      case PackageOutcome::unreadable:
        status = 2;
        break;
      case PackageOutcome::flagged:
      case PackageOutcome::mismatched:
        status = std::max(status, 1);
        break;
      case PackageOutcome::clean:
        break;
    }
  }
  return status;
}

namespace {

// Any flag but 0 gets the second text, the same test by which inspectPackage calls a package
// flagged.
std::string carCheckText(std::uint8_t flag) {
  return formatText(flag == 0 ? cleanCheck : flaggedCheck, unsigned{flag});
}

// The one package's report, each line carried on at the width as the season's problem lines
// are: the first line's later lines indented by 2, a row's under its value, a difference from
// the event's under its text.
constexpr std::size_t headlineIndent = 2;
constexpr std::size_t rowIndent = 18;  // "  " and the label's 16 columns
// The four spaces before a difference's text, and two more for its later lines.
constexpr std::size_t mismatchIndent = 6;

void writeDetail(std::ostream& out, const PackageReport& r, std::size_t width) {
  std::string headline = printableBytes(r.file);
  headline += ": ";
  headline += outcomeText(r.outcome);
  if (!r.problem.empty()) {
    headline += ": ";
    headline += r.problem;
  }
  out << wrapLine(headline, width, headlineIndent);
  // The label is padded to 16 columns but never cut: a longer one would push its value past
  // rowIndent, and the carried-on lines would no longer stand under it.
  auto row = [&](std::string_view label, const std::string& value) {
    out << wrapLine(formatText("  %-16s%s", std::string(label).c_str(), value.c_str()), width, rowIndent);
  };
  // Needs the opening alone, so these rows appear for a malformed or ambiguous package too.
  if (r.opening) {
    const auto& h = r.opening->head;
    row("race", std::to_string(h.raceNumber));
    row("division", printableBytes(std::string(1, static_cast<char>(h.divisionKey))));
    row("session", sessionName(h.sessionKind));
    row(carCountLabel, std::to_string(h.carCount));
    row("initials", printableBytes(initialsOf(h)));
    row("track", printableBytes(h.trackName));
    row(resultsLengthLabel, formatText(byteCount, std::size_t{r.opening->resultsLength}));
  }
  if (r.package) {
    const auto& t = r.package->trailer;
    // The size of the copy that the report holds, so it is the whole copy's length only for a
    // package inspected without factsOnly.
    row(raceCfgCopyLabel, formatText(byteCount, r.package->raceCfg.size()));
    row(carCheckLabel, carCheckText(t.verifyFlag));
    row(car0TextLabel, formatText("\"%s\"", printableBytes(textOf(t.firstText)).c_str()));
    row(car0Byte28Label, formatText("%s (%u)", hexByte(t.byteAt28).c_str(), unsigned{t.byteAt28}));
  }
  // Left out when no event was given, so that a missing comparison is not taken for a match.
  if (r.judged) row("event", std::string(r.mismatches.empty() ? asTheEventSets : differsFromEvent));
  for (const auto& m : r.mismatches) {
    std::string line = "    ";
    line += m;
    out << wrapLine(line, width, mismatchIndent);
  }
  for (const auto& e : r.extracted) row("extracted", e);
}

// Always width columns: a shorter text is padded on its right, and a longer one ends in ~ to show
// the cut, as ABCDE in 4 columns gives ABC~.
std::string cell(std::string text, std::size_t width) {
  if (text.size() > width) text = text.substr(0, width - 1) + "~";
  text.resize(width, ' ');
  return text;
}

// For numbers, which are never cut, as a cut number would read as another one. A wider number
// pushes the rest of its row to the right instead.
std::string rightCell(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One count for each outcome. summarize adds each report to one of them, so the six add up to the
// number of reports.
struct Summary {
  std::size_t clean = 0, flagged = 0, mismatched = 0, malformed = 0, ambiguous = 0, unreadable = 0;
};

Summary summarize(const std::vector<PackageReport>& reports) {
  Summary s;
  for (const auto& r : reports) {
    switch (r.outcome) {
      case PackageOutcome::clean:
        ++s.clean;
        break;
      case PackageOutcome::flagged:
        ++s.flagged;
        break;
      case PackageOutcome::mismatched:
        ++s.mismatched;
        break;
      case PackageOutcome::malformed:
        ++s.malformed;
        break;
      case PackageOutcome::ambiguous:
        ++s.ambiguous;
        break;
      case PackageOutcome::unreadable:
        ++s.unreadable;
        break;
    }
  }
  return s;
}

// "q" or "r" for the session's kind, as the results file's name has it; "?" for another byte.
char sessionLetter(std::uint8_t kind) { return kind == 0 ? 'q' : kind == 1 ? 'r' : '?'; }

// The table fits the classic 80 columns with the outcome first: the eye finds what is wrong
// before it reads the facts. A file name wider than its column is never cut: it stands whole on
// a line of its own (carried on where it is wider than the line) and the facts follow under it.
// Car 0's text is in the one-package view and the JSON.
constexpr std::size_t outcomeWidth = 10;
// The outcome's 10 columns, a space, these 12 and 56 for the facts with their spaces make 79, so a
// row whose cells all fit stays within 80.
constexpr std::size_t packageWidth = 12;

// Goes through the reports twice, rows first and problem lines after, so that long texts do not
// break up the table. The rows keep to helpWidth whatever problemWidth is.
void writeTable(std::ostream& out, const std::vector<PackageReport>& reports, std::size_t problemWidth) {
  const std::size_t width = helpWidth;
  out << cell("outcome", outcomeWidth) << " " << cell("package", packageWidth) << tableHeading.view();
  for (const auto& r : reports) {
    std::string name = printableBytes(r.file);
    std::string outcome = cell(outcomeName(r.outcome), outcomeWidth);
    outcome += ' ';
    // Under a long name the facts start after 23 spaces, 11 for the outcome and its space and 12
    // for the package column: the same place as beside a short name.
    if (name.size() > packageWidth) {
      std::string line = outcome;
      line += name;
      out << wrapLine(line, width, outcome.size()) << std::string(outcome.size() + packageWidth, ' ');
    } else {
      out << outcome << cell(name, packageWidth);
    }
    // Each cell appended with its space before it: g++ 12 at -O3 sees an overlap in " " + text
    // that is not there.
    std::string facts;
    auto add = [&facts](const std::string& text) {
      facts += ' ';
      facts += text;
    };
    // The widths passed to the cells here and below follow the columns of tableHeading, so a
    // change to one needs the same change in the other.
    if (r.opening) {
      const auto& h = r.opening->head;
      std::string divisionAndSession = printableBytes(std::string(1, static_cast<char>(h.divisionKey)));
      divisionAndSession += sessionLetter(h.sessionKind);
      add(rightCell(std::to_string(h.raceNumber), 4));
      add(cell(divisionAndSession, 2));
      add(rightCell(std::to_string(h.carCount), 4));
      add(cell(printableBytes(initialsOf(h)), 3));
      add(cell(printableBytes(h.trackName), 14));
      add(rightCell(std::to_string(r.opening->resultsLength), 7));
    }
    if (r.package) {
      const auto& t = r.package->trailer;
      add(rightCell(std::to_string(r.package->raceCfg.size()), 5));
      add(rightCell(std::to_string(t.verifyFlag), 4));
      add(hexByte(t.byteAt28));
    }
    while (!facts.empty() && facts.back() == ' ') facts.pop_back();
    out << facts << "\n";
  }
  for (const auto& r : reports) {
    std::string name = printableBytes(r.file);
    // A problem line is carried on at the width, its later lines indented under its text.
    auto problem = [&](const std::string& text) {
      std::string line = name;
      line += ": ";
      line += text;
      out << wrapLine(line, problemWidth, 2);
    };
    // The reason alone does not say that the file could not be read, so those words are put before
    // it; the other problems are whole statements already.
    if (r.outcome == PackageOutcome::unreadable) {
      problem(formatText(cannotBeReadBecause, r.problem.c_str()));
    } else if (!r.problem.empty()) {
      problem(r.problem);
    }
    for (const auto& m : r.mismatches) problem(m);
    for (const auto& e : r.extracted) problem(formatText(extractedAs, e.c_str()));
  }
  Summary s = summarize(reports);
  // The sixth count is printed only when it is not zero; without it the five others already make
  // up the total.
  if (s.unreadable > 0) {
    out << formatText(summaryWithUnreadable, reports.size(), s.clean, s.flagged, s.mismatched, s.malformed, s.ambiguous,
                      s.unreadable);
  } else {
    out << formatText(summaryLine, reports.size(), s.clean, s.flagged, s.mismatched, s.malformed, s.ambiguous);
  }
}

}  // namespace

void writeReportText(std::ostream& out, const std::vector<PackageReport>& reports, std::size_t width) {
  // An empty list takes the other branch and gives the table's heading and a summary of 0
  // packages.
  if (reports.size() == 1) {
    writeDetail(out, reports.front(), width);
  } else {
    writeTable(out, reports, width);
  }
}

namespace {

// "g" or "l" for a division key in either case; null for any other byte.
Json divisionLetter(std::uint8_t key) {
  // A byte that gives null here can still be seen in the JSON, under divisionKey.
  if (key == 'G' || key == 'g') return "g";
  if (key == 'L' || key == 'l') return "l";
  return Json();
}

}  // namespace

Json reportJson(const std::vector<PackageReport>& reports) {
  Json packages = Json::array();
  for (const auto& r : reports) {
    Json p;
    p["file"] = utf8FromLatin1(r.file);
    p["outcome"] = outcomeName(r.outcome);
    // True for flagged and mismatched packages too: it says that the package could be decoded, not
    // that it is clean.
    p["wellFormed"] = r.package.has_value();
    p["problem"] = r.problem.empty() ? Json() : Json(r.problem);
    // This pointer and t below lead into r and are null when their part was not decoded, so each
    // fact tests its own part before it is read.
    const pkg::Head* h = r.opening ? &r.opening->head : nullptr;
    // The season's names for the same facts: `race`, `division` as its key letter, `session`
    // as "q" or "r" (null for a byte that is neither). raceNumber, divisionKey and
    // sessionKind stay for one release beside them.
    p["race"] = h ? Json(h->raceNumber) : Json();
    p["division"] = h ? divisionLetter(h->divisionKey) : Json();
    p["session"] = h && h->sessionKind <= 1 ? Json(h->sessionKind == 0 ? "q" : "r") : Json();
    p["raceNumber"] = h ? Json(h->raceNumber) : Json();
    p["divisionKey"] = h ? Json(utf8FromLatin1(std::string(1, static_cast<char>(h->divisionKey)))) : Json();
    p["sessionKind"] = h ? Json(h->sessionKind) : Json();
    p["carCount"] = h ? Json(h->carCount) : Json();
    p["initials"] = h ? Json(utf8FromLatin1(initialsOf(*h))) : Json();
    p["trackName"] = h ? Json(utf8FromLatin1(h->trackName)) : Json();
    p["resultsLength"] = r.opening ? Json(r.opening->resultsLength) : Json();
    // Empty when the length was given on the command line as well as when no length fitted.
    p["fittingRaceCfgLengths"] = r.fittingRaceCfgLengths;
    const pkg::Trailer* t = r.package ? &r.package->trailer : nullptr;
    p["raceCfgLength"] = r.package ? Json(r.package->raceCfg.size()) : Json();
    p["verifyFlag"] = t ? Json(t->verifyFlag) : Json();
    p["car0FirstText"] = t ? Json(utf8FromLatin1(textOf(t->firstText))) : Json();
    p["car0ByteAt28"] = t ? Json(t->byteAt28) : Json();
    p["mismatches"] = r.judged ? Json(r.mismatches) : Json();
    p["extracted"] = r.extracted;
    packages.push_back(std::move(p));
  }
  Summary s = summarize(reports);
  Json summary;
  summary["packages"] = reports.size();
  summary["clean"] = s.clean;
  summary["flagged"] = s.flagged;
  summary["mismatched"] = s.mismatched;
  summary["malformed"] = s.malformed;
  summary["ambiguous"] = s.ambiguous;
  summary["unreadable"] = s.unreadable;
  // Covers the packages alone: packageShow can end with a higher status when an extraction was
  // left or failed.
  summary["exitStatus"] = exitStatusFor(reports);
  Json all;
  all["packages"] = std::move(packages);
  all["summary"] = std::move(summary);
  return all;
}

}  // namespace gridlog::rd
