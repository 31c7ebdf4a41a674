/*
 * Runs the package show command: it reads each named results package, has inspectPackage judge it
 * and writes all the reports together as text or JSON. The event file and the extraction folder
 * are settled before any package is opened, since a failure there refuses the whole command. After
 * that, a package that cannot be read or extracted ends up as a report or a status, and the next
 * one is still handled. The exit status is the higher of the extractions' and the reports' own.
 */
#include "rd/package_commands.h"

#include <algorithm>

#include "format/game_names.h"
#include "format/results_package.h"
#include "platform/whole_files.h"
#include "rd/event_commands.h"
#include "rd/json_text.h"
#include "rd/package_report.h"
#include "rd/rd_program.h"
#include "util/format_text.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

constexpr Message extractionLeft{
    "gridlog-rd: '%s' exists already: it is left as it is, and nothing of '%s' is extracted\n"};
constexpr Message extractionFailed{"gridlog-rd: '%s' cannot be written\n"};
constexpr Message directoryNotMade{"gridlog-rd: the directory '%s' cannot be made: %s\n"};

// How a package's extraction went: a file left in the way is exit status 1, a write that
// failed 2.
enum class Extraction { done, left, failed };

// Writes the descrambled results file and race CFG copy as <package base>.stn and .cfg, both or
// neither. A file that exists under either name (one from an earlier extraction, another
// package's of the same name, a link) is named and left as it is.
Extraction extract(PackageReport& report, const std::string& dir, std::ostream& err) {
  // A malformed or ambiguous package has nothing decoded to write. That is no failure of the
  // extraction: the report's outcome already sets the exit status.
  if (!report.package) return Extraction::done;
  std::string base = host_paths::stemOf(report.file);
  // The entries point into report.package, which must stay set and in place until the loop ends.
  const std::pair<std::string, const Bytes*> files[] = {
      {game_names::extractedResultsName(base), &report.package->results},
      {game_names::extractedRaceCfgName(base), &report.package->raceCfg}};
  std::vector<std::string> made;
  // Only paths that this call created are in made, so undoing never removes a file that stood
  // there before. When the results file is created but the CFG name is taken, the new results file
  // goes again.
  auto undo = [&] {
    for (const auto& path : made) whole_files::removeFile(path);
  };
  for (const auto& [name, bytes] : files) {
    std::string path = host_paths::joined(dir, name);
    switch (whole_files::createFile(path, *bytes)) {
      case whole_files::CreateOutcome::created:
        made.push_back(path);
        break;
      case whole_files::CreateOutcome::exists:
        undo();
        err << formatText(extractionLeft, path.c_str(), report.file.c_str());
        return Extraction::left;
      case whole_files::CreateOutcome::failed:
        undo();
        err << formatText(extractionFailed, path.c_str());
        return Extraction::failed;
    }
  }
  // Recorded only once both files stand, so the report never names a file that undo removed.
  for (const auto& path : made) report.extracted.push_back(path);
  return Extraction::done;
}

}  // namespace

int packageShow(const PackageArguments& a, std::ostream& out, std::ostream& err) {
  std::optional<event_format::EventConfig> event;
  if (!a.eventConfig.empty()) {
    event = readEventConfig(a.eventConfig, err);
    if (!event) return refused;
  }
  PackageOptions options;
  options.raceCfgLength = a.raceCfgLength;
  // Points into the local event, which outlives every use of options below.
  options.event = event ? &*event : nullptr;

  int extractStatus = 0;
  // The event is read before this, so a refused event file leaves no new folder behind.
  if (!a.extractDir.empty()) {
    std::string whyNot;
    if (!whole_files::makeDirectories(a.extractDir, &whyNot)) {
      err << formatText(directoryNotMade, a.extractDir.c_str(), whyNot.c_str());
      return refused;
    }
  }
  std::vector<PackageReport> reports;
  Bytes buffer;  // kept from package to package: an event's packages are about 100 KB each
  for (const auto& file : a.packages) {
    auto read = whole_files::readFileInto(file, package_format::maxPackageLength, buffer);
    if (read.outcome == whole_files::FileRead::Outcome::unreadable) {
      reports.push_back(unreadableFile(file, read.reason));
      continue;
    }
    if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
      // The report keeps its default outcome, malformed, and the bytes are never inspected.
      PackageReport tooLong;
      tooLong.file = file;
      tooLong.problem = formatText(packageTooLong, static_cast<unsigned long long>(read.length),
                                   static_cast<unsigned long long>(package_format::maxPackageLength));
      reports.push_back(std::move(tooLong));
      continue;
    }
    // The buffer is shared, so it can be longer than this file and end in an earlier package's
    // bytes; only the first read.length bytes belong to this one.
    reports.push_back(inspectPackage(file, ByteSpan(buffer).first(static_cast<std::size_t>(read.length)), options));
    if (a.extractDir.empty()) continue;
    switch (extract(reports.back(), a.extractDir, err)) {
      case Extraction::done:
        break;
      case Extraction::left:
        extractStatus = std::max(extractStatus, 1);
        break;
      case Extraction::failed:
        extractStatus = refused;
        break;
    }
  }
  if (a.json) {
    out << readableJson(reportJson(reports));
  } else {
    writeReportText(out, reports, static_cast<std::size_t>(whole_files::terminalWidth()));
  }
  return std::max(extractStatus, exitStatusFor(reports));
}

}  // namespace gridlog::rd
