#include "session/journal_paths.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "format/game_names.h"
#include "format/plain_name.h"
#include "platform/durable.h"
#include "session/change_ledger.h"
#include "util/format_text.h"

namespace gridlog {
namespace {

using journal_format::Header;
using journal_format::Record;
using JournalReplaced = journal_format::ReplacedFile;
using JournalCar = journal_format::Car;

game_names::Settings settingsOf(const Header& h) { return {h.tracksDir, h.carsDir, h.cfgName}; }

bool showable(std::string_view dosName) { return printableName(dosName) == dosName; }

// Why a journal is refused: a name in it that no run of this tool could have written.
constexpr Message namesNotTheRuns{"it names '%s', a file the run could not have changed"};
constexpr Message namesLink{"it names '%s', which is a symbolic link"};
constexpr Message cfgNameWithoutCfg{"its race CFG file name '%s' has no '.cfg' in it"};

std::string refusal(const std::string& path, Message why) { return formatText(why, printableName(path).c_str()); }

struct NameCheck {
  const Header& header;
  std::vector<std::string> paths;  // every name the undo may act on

  std::optional<std::string> operator()(const JournalReplaced& r) {
    if (!showable(r.dosName)) return refusal(r.dosName, namesNotTheRuns);
    if (game_names::replacedFileOfRun(settingsOf(header), r.host, r.backup, r.temporary) == nullptr) {
      return refusal(r.host, namesNotTheRuns);
    }
    // The driver's kept file: only beside a backup the run found, under the name built from it.
    if (!r.keptOriginal.empty() &&
        !(r.originalExisted && r.backupWasThere && game_names::isKeptOriginalNameFor(r.keptOriginal, r.backup))) {
      return refusal(r.keptOriginal, namesNotTheRuns);
    }
    paths.insert(paths.end(), {r.host, r.backup, r.temporary});
    return std::nullopt;
  }
  std::optional<std::string> operator()(const JournalCar& r) {
    if (!showable(r.dosName) || !game_names::isCarFileOfRun(settingsOf(header), r.host)) {
      return refusal(r.host, namesNotTheRuns);
    }
    paths.push_back(r.host);
    return std::nullopt;
  }
  std::optional<std::string> operator()(const journal_format::Launch&) { return std::nullopt; }
  std::optional<std::string> operator()(const journal_format::Package& r) {
    if (!showable(r.dosName) || !game_names::isPackageName(r.host) || !isTemporaryNameFor(r.temporary, r.host)) {
      return refusal(r.host, namesNotTheRuns);
    }
    paths.push_back(r.temporary);
    return std::nullopt;
  }
  std::optional<std::string> operator()(const journal_format::PackageDone& r) {
    if (!game_names::isPackageName(r.host)) return refusal(r.host, namesNotTheRuns);
    return std::nullopt;
  }
  std::optional<std::string> operator()(const journal_format::CopyMade& r) {
    for (const auto& path : paths) {
      if (path == r.host) return std::nullopt;
    }
    return refusal(r.host, namesNotTheRuns);
  }
};

std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

namespace {

// Relative on either host, and no ".." among its components. Windows takes a name as absolute
// when it begins with "\\" or "/" or a drive letter ("C:"), and "\\" separates there in a host
// path too: a journal from elsewhere could otherwise lead the undo to another drive or out of
// the directory. A POSIX run never builds such a name.
bool confined(std::string_view name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '/' && name[i] != '\\') continue;
    if (name.substr(start, i - start) == "..") return false;
    start = i + 1;
  }
  return true;
}

struct Confined {
  bool operator()(const JournalReplaced& r) const {
    return confined(r.dosName) && confined(r.host) && confined(r.backup) && confined(r.temporary) &&
           confined(r.keptOriginal);
  }
  bool operator()(const JournalCar& r) const { return confined(r.dosName) && confined(r.host); }
  bool operator()(const journal_format::Launch&) const { return true; }
  bool operator()(const journal_format::Package& r) const { return confined(r.host) && confined(r.temporary); }
  bool operator()(const journal_format::PackageDone& r) const { return confined(r.host); }
  bool operator()(const journal_format::CopyMade& r) const { return confined(r.host); }
};

}  // namespace

bool confinedToCurrentDirectory(const Header& header, const std::vector<Record>& records) {
  if (!confined(header.tracksDir) || !confined(header.carsDir) || !confined(header.cfgName)) {
    return false;
  }
  return std::all_of(records.begin(), records.end(), [](const Record& r) { return std::visit(Confined{}, r); });
}

std::optional<std::string> refusedJournalName(const Header& header, const std::vector<Record>& records,
                                              bool writtenHere) {
  // The run refuses a race CFG name without ".cfg" before it changes anything (its backup name
  // could not be built): such a header was never a run's.
  if (!game_names::isRaceCfgName(header.cfgName)) {
    return formatText(cfgNameWithoutCfg, printableName(header.cfgName).c_str());
  }
  NameCheck check{header, {}};
  for (const auto& record : records) {
    if (auto refused = std::visit(check, record)) return refused;
  }
  if (writtenHere) return std::nullopt;
  for (const auto& path : check.paths) {
    if (durable::isSymbolicLink(path)) return refusal(path, namesLink);
  }
  // The track's own directory is the one component a track text's name adds between tracksDir
  // and the file: a link there would lead the undo out of the tracks directory.
  for (const auto& record : records) {
    const auto* r = std::get_if<JournalReplaced>(&record);
    if (r == nullptr) continue;
    const auto* replaced = game_names::replacedFileOfRun(settingsOf(header), r->host, r->backup, r->temporary);
    if (replaced == nullptr || !replaced->directoryNamedByEvent) continue;
    std::string directory = parentOf(r->host);
    if (durable::isSymbolicLink(directory)) return refusal(directory, namesLink);
  }
  return std::nullopt;
}

}  // namespace gridlog
