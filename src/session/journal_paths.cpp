#include "session/journal_paths.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "format/plain_name.h"
#include "format/race_cfg_patch.h"
#include "platform/durable.h"
#include "session/change_ledger.h"
#include "util/fixed_text.h"
#include "util/format_text.h"

namespace gridlog {
namespace {

using journal_format::Header;
using journal_format::Record;
using JournalReplaced = journal_format::ReplacedFile;
using JournalCar = journal_format::Car;

constexpr const char* packageSuffix = ".res";
constexpr const char* trackTextSuffix = ".txt";
constexpr const char* trackBackupSuffix = ".bak";

struct Parts {
  bool absolute = false;
  std::vector<std::string> names;
};

// The components of a name as the lookup takes them: "\" and "/" both separate, empty
// components are dropped, a leading "/" makes the name absolute.
Parts partsOf(std::string_view name, bool dosSeparators) {
  Parts parts;
  parts.absolute = !name.empty() && name[0] == '/';
  std::string current;
  for (char c : name) {
    if (c == '/' || (dosSeparators && c == '\\')) {
      if (!current.empty()) parts.names.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.names.push_back(std::move(current));
  return parts;
}

bool folded(std::string_view a, std::string_view b) { return lowerAscii(a) == lowerAscii(b); }

// The host path's components past the directory that the DOS name `directory` resolves to,
// when there are exactly `count` of them and each is a plain file name.
std::optional<std::vector<std::string>> namesUnder(const std::string& host, std::string_view directory,
                                                   std::size_t count) {
  Parts dir = partsOf(directory, true);
  Parts path = partsOf(host, false);
  if (dir.absolute != path.absolute || path.names.size() != dir.names.size() + count) return std::nullopt;
  for (std::size_t i = 0; i < dir.names.size(); ++i) {
    if (!folded(dir.names[i], path.names[i])) return std::nullopt;
  }
  std::vector<std::string> rest(path.names.begin() + static_cast<std::ptrdiff_t>(dir.names.size()), path.names.end());
  if (!std::all_of(rest.begin(), rest.end(), [](const std::string& n) { return isPlainFileName(n); })) {
    return std::nullopt;
  }
  return rest;
}

// The host path resolves the DOS name itself.
bool resolves(const std::string& host, std::string_view dosName) {
  Parts dos = partsOf(dosName, true);
  Parts path = partsOf(host, false);
  if (dos.absolute != path.absolute || dos.names.size() != path.names.size() || path.names.empty()) return false;
  for (std::size_t i = 0; i < dos.names.size(); ++i) {
    if (!folded(dos.names[i], path.names[i])) return false;
  }
  return isPlainFileName(path.names.back());
}

bool isTrackText(const JournalReplaced& r, const Header& h) {
  auto file = namesUnder(r.host, h.tracksDir, 2);
  auto backup = namesUnder(r.backup, h.tracksDir, 2);
  return file && backup && folded((*file)[1], (*file)[0] + trackTextSuffix) && folded((*backup)[0], (*file)[0]) &&
         folded((*backup)[1], (*file)[0] + trackBackupSuffix);
}

bool isRaceCfg(const JournalReplaced& r, const Header& h) {
  return resolves(r.host, h.cfgName) && resolves(r.backup, raceCfgBackupFor(h.cfgName));
}

bool isPackageName(const std::string& host) {
  Parts path = partsOf(host, false);
  if (path.absolute || path.names.size() != 1 || !isPlainFileName(path.names[0])) return false;
  const std::string name = lowerAscii(path.names[0]);
  const std::string_view suffix = packageSuffix;
  return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool showable(std::string_view dosName) { return printableName(dosName) == dosName; }

std::string refusal(const std::string& path, const char* why) {
  return formatText("it names '%s', %s", printableName(path).c_str(), why);
}

constexpr const char* notTheRuns = "a file the run could not have changed";

struct NameCheck {
  const Header& header;
  std::vector<std::string> paths;  // every name the undo may act on

  std::optional<std::string> operator()(const JournalReplaced& r) {
    if (!showable(r.dosName)) return refusal(r.dosName, notTheRuns);
    if (!(isTrackText(r, header) || isRaceCfg(r, header)) || !isTemporaryHostNameFor(r.temporary, r.host)) {
      return refusal(r.host, notTheRuns);
    }
    paths.insert(paths.end(), {r.host, r.backup, r.temporary});
    return std::nullopt;
  }
  std::optional<std::string> operator()(const JournalCar& r) {
    if (!showable(r.dosName) || !namesUnder(r.host, header.carsDir, 1)) return refusal(r.host, notTheRuns);
    paths.push_back(r.host);
    return std::nullopt;
  }
  std::optional<std::string> operator()(const journal_format::Launch&) { return std::nullopt; }
  std::optional<std::string> operator()(const journal_format::Package& r) {
    if (!showable(r.dosName) || !isPackageName(r.host) || !isTemporaryHostNameFor(r.temporary, r.host)) {
      return refusal(r.host, notTheRuns);
    }
    paths.push_back(r.temporary);
    return std::nullopt;
  }
  std::optional<std::string> operator()(const journal_format::PackageDone& r) {
    if (!isPackageName(r.host)) return refusal(r.host, notTheRuns);
    return std::nullopt;
  }
};

std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> refusedJournalName(const Header& header, const std::vector<Record>& records) {
  // The run refuses a race CFG name without ".cfg" before it changes anything (its backup name
  // could not be built): such a header was never a run's.
  if (lowerAscii(header.cfgName).find(".cfg") == std::string::npos) {
    return formatText("its race CFG file name '%s' has no '.cfg' in it", printableName(header.cfgName).c_str());
  }
  NameCheck check{header, {}};
  for (const auto& record : records) {
    if (auto refused = std::visit(check, record)) return refused;
  }
  for (const auto& path : check.paths) {
    if (durable::isSymbolicLink(path)) return refusal(path, "which is a symbolic link");
  }
  // The track's own directory is the one component a track text's name adds between tracksDir
  // and the file: a link there would lead the undo out of the tracks directory.
  for (const auto& record : records) {
    const auto* r = std::get_if<JournalReplaced>(&record);
    if (r == nullptr || !isTrackText(*r, header)) continue;
    std::string trackDir = parentOf(r->host);
    if (durable::isSymbolicLink(trackDir)) return refusal(trackDir, "which is a symbolic link");
  }
  return std::nullopt;
}

}  // namespace gridlog
