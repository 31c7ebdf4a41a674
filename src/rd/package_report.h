// What the Race Directors learn from a results package: its facts, whether it is well-formed,
// the car check's outcome, and how it compares with the event it was run for.
//
// The package does not store the length of its race CFG copy. A Race Director may know it
// (every driver of the league has the same game), or the split is found from the package
// itself: the only race CFG length that leaves a well-formed trailer. When several fit, the
// report refuses to guess.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "format/results_package.h"
#include "rd/event_description.h"
#include "util/message.h"

namespace gridlog::rd {

// Why a file is no package before it is looked into, for package show and the season alike.
inline constexpr Message cannotBeReadBecause{"cannot be read: %s"};
inline constexpr Message packageTooLong{"it has %llu bytes, more than a package can have (at most %llu)"};

enum class PackageOutcome {
  clean,       // well-formed, flag 0, and (when judged) as the event sets it
  flagged,     // the car check found a car file that differed (flag 1)
  mismatched,  // flag 0, but the head or the race CFG copy differs from the event
  malformed,   // no package can be read from the bytes
  ambiguous,   // more than one race CFG length leaves a well-formed trailer
  unreadable,  // the file cannot be read at all (missing, a directory, no permission)
};

struct PackageReport {
  std::string file;  // as named on the command line
  PackageOutcome outcome = PackageOutcome::malformed;
  std::string problem;                             // why a package is malformed, ambiguous or unreadable
  std::optional<package_format::Opening> opening;  // the head and R, when they could be read
  std::vector<std::size_t> fittingRaceCfgLengths;  // the splits that fit, when searched
  std::optional<package_format::Package> package;  // the whole package, when it could be read
  bool judged = false;                             // compared with an event
  std::vector<std::string> mismatches;             // each difference from the event, named
  std::vector<std::string> extracted;              // files written by --extract
};

struct PackageOptions {
  std::optional<std::size_t> raceCfgLength;          // the split, when known
  const event_format::EventConfig* event = nullptr;  // the event to judge against, if any
  // Only what judging needs: no results copy, and of the race CFG copy only the bytes that the
  // event's patch writes (the report's package then holds no more than these).
  bool factsOnly = false;
};

// Reads one package's bytes.
PackageReport inspectPackage(std::string file, ByteSpan bytes, const PackageOptions& options);
// A file that cannot be read, with the system's reason.
PackageReport unreadableFile(std::string file, std::string reason);

// 0 when every package is well-formed and clean, 1 when any is flagged or mismatched,
// 2 when any is malformed, ambiguous or unreadable (2 wins over 1).
int exitStatusFor(const std::vector<PackageReport>& reports);

const char* outcomeName(PackageOutcome outcome);

// One package in detail, its lines carried on at `width`; or a table of several in 80 columns
// (whole file names), its problem lines carried on at `width`, and a summary line.
void writeReportText(std::ostream& out, const std::vector<PackageReport>& reports, std::size_t width);
// The same facts as JSON: {"packages": [...], "summary": {...}}, one shape whatever the
// options: every key in every record, null (or []) where a fact is not known; "mismatches"
// is null when no event was given and [] when the package was judged and none found.
Json reportJson(const std::vector<PackageReport>& reports);

}  // namespace gridlog::rd
