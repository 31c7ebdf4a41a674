/*
 * Builds the DOS names of the game's files and of the files kept beside them, and checks whether a
 * host path is one of them. The path checks split both names into a root and components with
 * partsOf and compare them with letter case folded. Several rebuild the expected name with the
 * run's own builders, so a change to a builder reaches its check too. replacedFileOfRun walks the
 * table of replaced files, asks each row for its names and takes the row whose file and backup
 * both resolve to the given host paths.
 */
#include "format/game_names.h"

#include <algorithm>
#include <array>
#include <vector>

#include "format/plain_name.h"
#include "util/dos_roots.h"
#include "util/fixed_text.h"

namespace gridlog::game_names {
namespace {

// A directory that already ends in a separator gets a second one; partsOf drops the empty
// component between them.
std::string joined(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += '\\';
  path += name;
  return path;
}

// The search is exact in letter case, so callers that accept any case lower the text first.
// Without the marker the text comes back whole.
std::string cutAtFirst(std::string text, std::string_view marker) {
  auto at = text.find(marker);
  if (at != std::string::npos) text.resize(at);
  return text;
}

bool containsFolded(std::string_view text, std::string_view marker) {
  return lowerAscii(text).find(marker) != std::string::npos;
}

// Only the text is lowered, so the ending must be given in lower case. The size test has to come
// first: for a shorter text the subtraction would wrap and substr would throw.
bool endsWithFolded(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && lowerAscii(text.substr(text.size() - ending.size())) == ending;
}

struct Parts {
  // Where the name starts, by the host's rule: empty in the current directory, "/" at the root,
  // "//" at a share (its server and share are then the first names), the drive letter
  // lower-cased and ":" at a drive.
  std::string root;
  std::vector<std::string> names;
};

std::string rootText(std::string_view name, dos_roots::Start start) {
  switch (start.root) {
    case dos_roots::Root::none:
      return {};
    case dos_roots::Root::top:
      return "/";
    case dos_roots::Root::share:
      return "//";
    case dos_roots::Root::drive:
      return lowerAscii(name.substr(0, start.length));
  }
  // Reached only if the root holds none of the enumerators.
  return {};
}

// The components of a name as the host's lookup takes them: "\" (in a DOS name) and "/"
// separate, empty components are dropped, and the host's rule says where the name starts.
Parts partsOf(std::string_view name, bool dosSeparators) {
  Parts parts;
  const dos_roots::Start start = dos_roots::startOf(name, dosSeparators);
  parts.root = rootText(name, start);
  std::string current;
  for (char c : name.substr(start.length)) {
    if (dos_roots::isSeparator(c, dosSeparators)) {
      if (!current.empty()) parts.names.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before the next component
      // is gathered.
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  // The last component has no separator behind it, so the loop leaves it to be stored here.
  if (!current.empty()) parts.names.push_back(std::move(current));
  return parts;
}

bool folded(std::string_view a, std::string_view b) { return lowerAscii(a) == lowerAscii(b); }

// The host path's components past the directory that the DOS name `directory` resolves to,
// when there are exactly `count` of them and each is a plain file name.
std::optional<std::vector<std::string>> namesUnder(std::string_view host, std::string_view directory,
                                                   std::size_t count) {
  Parts dir = partsOf(directory, true);
  Parts path = partsOf(host, false);
  // The count also keeps the indexing below in range: a directory of one component and a count of
  // 1 need a host path of exactly two.
  if (dir.root != path.root || path.names.size() != dir.names.size() + count) return std::nullopt;
  for (std::size_t i = 0; i < dir.names.size(); ++i) {
    if (!folded(dir.names[i], path.names[i])) return std::nullopt;
  }
  std::vector<std::string> rest(path.names.begin() + static_cast<std::ptrdiff_t>(dir.names.size()), path.names.end());
  // The directory's components are only compared with the settings, but these come from the host
  // path alone and so must pass the plain-name rule.
  if (!std::all_of(rest.begin(), rest.end(), [](const std::string& n) { return isPlainFileName(n); })) {
    return std::nullopt;
  }
  return rest;
}

// The track text is the one replaced file whose name holds a piece of the event (the track's
// name): the host path says which track, and the names are built for it.
std::optional<ReplacedNames> trackTextOfRun(const Settings& settings, std::string_view hostPath) {
  auto names = namesUnder(hostPath, settings.tracksDir, 2);
  if (!names) return std::nullopt;
  // Only the track's directory picks the track. The second name is not compared here;
  // replacedFileOfRun does that against the name built from the first.
  return trackTextNames(settings.tracksDir, (*names)[0]);
}

// The settings alone fix this name, so the host path is not used here and is compared later in
// replacedFileOfRun.
std::optional<ReplacedNames> raceCfgOfRun(const Settings& settings, std::string_view) {
  if (!isRaceCfgName(settings.cfgName)) return std::nullopt;
  return raceCfgNames(settings.cfgName);
}

// The run replaces these, in this order.
constexpr std::array<ReplacedGameFile, 2> replacedFiles = {{
    {"trackText", true, trackTextOfRun},
    {"raceCfg", false, raceCfgOfRun},
}};

}  // namespace

ReplacedNames trackTextNames(std::string_view tracksDir, std::string_view trackName) {
  std::string file = joined(joined(tracksDir, trackName), trackName);
  file += trackTextExtension;
  // The backup is derived before file is moved into the result. A tracksDir of T and a track named
  // oval give T\oval\oval.txt and T\oval\oval.bak.
  std::string backup = trackTextBackupFor(file);
  return {std::move(file), std::move(backup)};
}

std::string trackTextBackupFor(std::string_view trackTextPath) {
  std::string base(trackTextPath);
  auto at = base.rfind(trackTextExtension);
  if (at != std::string::npos) base.resize(at);
  return base + std::string(backupExtension);
}

bool isRaceCfgName(std::string_view cfgName) { return containsFolded(cfgName, raceCfgMarker); }

ReplacedNames raceCfgNames(std::string_view cfgName) { return {std::string(cfgName), raceCfgBackupFor(cfgName)}; }

std::string raceCfgBackupFor(std::string_view cfgName) {
  // Lowering before the cut lets the lower-case marker match any spelling: RACE.CFG gives
  // race.bak.
  return cutAtFirst(lowerAscii(cfgName), raceCfgMarker) + std::string(backupExtension);
}

std::span<const ReplacedGameFile> replacedGameFiles() { return replacedFiles; }

const ReplacedGameFile* replacedFileOfRun(const Settings& settings, std::string_view hostPath,
                                          std::string_view backupHostPath, std::string_view temporaryHostPath) {
  // The temporary name depends on the host path and not on a table row, so one test before the
  // loop serves all rows.
  if (!isTemporaryNameFor(temporaryHostPath, hostPath)) return nullptr;
  for (const auto& replaced : replacedFiles) {
    auto names = replaced.namesFor(settings, hostPath);
    if (names && resolvesTo(names->file, hostPath) && resolvesTo(names->backup, backupHostPath)) return &replaced;
  }
  return nullptr;
}

std::string keptOriginalBase(std::string_view backupName) {
  std::string base(backupName);
  // The ending is matched in any letter case but cut by length, so the rest keeps its case:
  // Oval.BAK gives Oval.
  if (endsWithFolded(base, backupExtension)) base.resize(base.size() - backupExtension.size());
  return base;
}

std::string keptOriginalNameFor(std::string_view backupName, int number) {
  return numberedName(keptOriginalBase(backupName), keptOriginalExtension, number);
}

bool isKeptOriginalNameFor(std::string_view name, std::string_view backupName) {
  // keptOriginalBase returns a name without the backup ending unchanged, so the ending is tested
  // first; otherwise any name could serve as a base.
  return endsWithFolded(backupName, backupExtension) &&
         isNumberedName(name, keptOriginalBase(backupName), keptOriginalExtension);
}

bool isFieldListName(std::string_view fieldListName) { return containsFolded(fieldListName, fieldListMarker); }

std::string fieldListBaseName(std::string_view fieldListName) {
  return cutAtFirst(lowerAscii(fieldListName), fieldListMarker);
}

std::string fieldListPath(std::string_view carsDir, std::string_view fieldListName) {
  return joined(carsDir, fieldListName);
}

std::string carFilePath(std::string_view carsDir, std::string_view carFileName) { return joined(carsDir, carFileName); }

bool isCarFileOfRun(const Settings& settings, std::string_view hostPath) {
  auto names = namesUnder(hostPath, settings.carsDir, 1);
  // The host path supplies the car's name and the settings the directory; the name built from both
  // must lead back to the same path.
  return names && resolvesTo(carFilePath(settings.carsDir, (*names)[0]), hostPath);
}

std::string resultsFileName(std::string_view initials, char session, std::string_view raceNumber, char division) {
  // substr stops at the end of the text, so initials of one or two letters are used whole.
  std::string name(initials.substr(0, initialsInResultsName));
  name += session;
  name += raceNumber;
  name += division;
  name += '5';
  name += resultsExtension;
  return name;
}

std::string packageNameFor(std::string_view resultsFileName) {
  return cutAtFirst(std::string(resultsFileName), resultsExtension) + std::string(packageExtension);
}

bool hasPackageExtension(std::string_view fileName) {
  // Strictly longer, so a bare .res with nothing before it is refused.
  return fileName.size() > packageExtension.size() && endsWithFolded(fileName, packageExtension);
}

bool isPackageName(std::string_view hostPath) {
  Parts path = partsOf(hostPath, false);
  // The count is tested before names[0] is read; an empty path has no components and ends here.
  if (!path.root.empty() || path.names.size() != 1 || !isPlainFileName(path.names[0])) return false;
  return hasPackageExtension(path.names[0]);
}

std::string extractedResultsName(std::string_view packageBase) {
  return std::string(packageBase) + std::string(resultsExtension);
}

std::string extractedRaceCfgName(std::string_view packageBase) {
  return std::string(packageBase) + std::string(raceCfgMarker);
}

std::string parametersTemporaryName(int number) {
  return numberedName(parametersTemporaryBase, temporarySuffix, number);
}

bool isParametersTemporaryName(std::string_view name) {
  return isNumberedName(name, parametersTemporaryBase, temporarySuffix);
}

std::string journalTemporaryName(int number) { return temporaryNameFor(journalFileName, number); }

bool isJournalTemporaryName(std::string_view name) { return isTemporaryNameFor(name, journalFileName); }

bool resolvesTo(std::string_view dosName, std::string_view hostPath) {
  Parts dos = partsOf(dosName, true);
  Parts path = partsOf(hostPath, false);
  // The test for no components protects back() below, so two bare roots do not resolve to each
  // other.
  if (dos.root != path.root || dos.names.size() != path.names.size() || path.names.empty()) return false;
  for (std::size_t i = 0; i < dos.names.size(); ++i) {
    if (!folded(dos.names[i], path.names[i])) return false;
  }
  return isPlainFileName(path.names.back());
}

}  // namespace gridlog::game_names
