#include "standin/standin_game.h"

#include <algorithm>

#include "platform/whole_files.h"
#include "util/byte_reader.h"

namespace gridlog::standin {
namespace {

// The stand-in's own knowledge of the game's files, written down here as the game itself has
// it: an independent stand-in must not share the tool's format code, or a fault there would be
// played back to the tool as the game's own behaviour.
constexpr std::size_t raceCfgMinimumLength = 56;  // the game reads the race settings from these
constexpr const char* trackTextExtension = ".txt";
constexpr std::size_t carSetupValuesOffset = 31;  // eight 32-bit values, offsets 31 to 62

constexpr std::size_t racePercentAt = 4;
constexpr std::size_t fieldListNameAt = 12;
constexpr std::size_t fieldListNameWidth = 9;  // offsets 12 to 20, the zero included
constexpr std::size_t temperatureAt = 45;
constexpr std::size_t windSpeedAt = 52;
constexpr std::size_t windDirectionAt = 53;

// The longest game file the stand-in reads: the game's own files are a few kilobytes; a file
// past this is not one of them.
constexpr std::uint64_t longestGameFile = 1 << 20;

std::string upperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The entry of the folder that a DOS program finds for `part`: the exact name, else the first
// in byte order that is the same without regard to case; `found` false when none is.
std::string nameInFolder(const std::string& folder, const std::string& part, bool& found) {
  std::optional<std::string> sameButCase;
  const std::string folded = upperCased(part);
  for (const auto& entry :
       whole_files::listDirectory(folder, false).value_or(std::vector<whole_files::ListedEntry>{})) {
    if (entry.relative == part) {
      found = true;
      return part;
    }
    if (!sameButCase && upperCased(entry.relative) == folded) sameButCase = entry.relative;
  }
  found = sameButCase.has_value();
  return sameButCase.value_or(part);
}

// The host path of a DOS name ("\" or "/" between its parts), each part found in its folder as
// a DOS program finds it. From the first part that matches nothing on, the rest is taken as
// given (a file about to be made, or one that is missing).
std::string hostPathOf(const std::string& dosName) {
  const bool absolute = !dosName.empty() && (dosName[0] == '\\' || dosName[0] == '/');
  std::string path = absolute ? "" : ".";
  bool found = true;
  std::size_t at = 0;
  while (at < dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", at);
    if (end == std::string::npos) end = dosName.size();
    std::string part = dosName.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    if (found) part = nameInFolder(path.empty() ? "/" : path, part, found);
    path += "/" + part;
  }
  return path.empty() ? "/" : path;
}

std::optional<Bytes> readGameFile(const std::string& dosName) {
  auto read = whole_files::readFile(hostPathOf(dosName), longestGameFile);
  if (read.outcome != whole_files::FileRead::Outcome::read) return std::nullopt;
  return std::move(read.bytes);
}

std::string joinDosPath(const std::string& directory, const std::string& name) { return directory + "\\" + name; }

}  // namespace

std::optional<RaceCfgView> readRaceCfg(const std::string& cfgName) {
  auto bytes = readGameFile(cfgName);
  if (!bytes || bytes->size() < raceCfgMinimumLength) return std::nullopt;
  const ByteSpan cfg(*bytes);
  RaceCfgView view;
  auto nameBegin = bytes->begin() + fieldListNameAt;
  auto nameEnd = std::find(nameBegin, nameBegin + fieldListNameWidth, std::uint8_t{0});
  view.fieldListBaseName.assign(nameBegin, nameEnd);
  view.racePercent = le32At(cfg, racePercentAt).value_or(0);
  view.temperature = le32At(cfg, temperatureAt).value_or(0);
  view.windSpeed = cfg[windSpeedAt];
  view.windDirection = cfg[windDirectionAt];
  return view;
}

std::optional<std::string> trackLapsLine(const std::string& trackName) {
  std::string path = joinDosPath(joinDosPath(tracksDir, trackName), trackName);
  auto bytes = readGameFile(path + trackTextExtension);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  auto at = text.find("LAPS");
  if (at == std::string::npos) return std::string();
  auto begin = text.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  auto end = text.find_first_of("\r\n", at);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::vector<std::string> trackNames() {
  std::vector<std::string> names;
  for (const auto& entry :
       whole_files::listDirectory(hostPathOf(tracksDir), false).value_or(std::vector<whole_files::ListedEntry>{})) {
    if (entry.kind == whole_files::FileKind::directory) names.push_back(entry.relative);
  }
  return names;  // the listing is in byte order
}

std::optional<std::vector<std::string>> readField(const std::string& fieldListBaseName) {
  auto bytes = readGameFile(joinDosPath(carsDir, fieldListBaseName + ".lst"));
  if (!bytes) return std::nullopt;
  // Field list entries: length:u32, then the car file's name, which may end with a zero.
  std::vector<std::string> field;
  ByteReader reader(*bytes);
  while (auto length = reader.u32()) {
    auto name = reader.take(*length);
    if (!name) break;
    auto end = std::find(name->begin(), name->end(), std::uint8_t{0});
    field.emplace_back(name->begin(), end);
  }
  return field;
}

std::optional<SetupChange> bumpFirstSetupValue(const std::string& carFileName) {
  // Written in place, as the game writes a setup: the car file stays the same file.
  const std::string path = hostPathOf(joinDosPath(carsDir, carFileName));
  auto car = whole_files::readFile(path, longestGameFile);
  if (car.outcome != whole_files::FileRead::Outcome::read) return std::nullopt;
  auto value = le32At(car.bytes, carSetupValuesOffset);
  if (!value) return std::nullopt;
  SetupChange change;
  change.before = *value;
  change.after = change.before + 1;
  std::uint8_t bytes[4] = {};
  storeLe32(bytes, change.after);
  if (!whole_files::overwriteInPlace(path, carSetupValuesOffset, bytes)) return std::nullopt;
  return change;
}

std::string resultsTable(const std::vector<std::string>& field, const RaceCfgView& cfg) {
  std::string table = "NASCAR 2 RESULTS (stand-in)\r\n";
  table += "Field " + cfg.fieldListBaseName + ", " + std::to_string(cfg.racePercent) + " percent race\r\n";
  table += "Pos  Car\r\n";
  for (std::size_t i = 0; i < field.size(); ++i) {
    std::string position = std::to_string(i + 1);
    table += std::string(3 - std::min<std::size_t>(3, position.size()), ' ') + position + "  " + field[i] + "\r\n";
  }
  return table;
}

bool saveResults(const std::string& name, const std::string& table, std::string& savedAs) {
  savedAs = upperCased(name);
  // Written straight under its name, as the game writes it (no temporary name of its own for
  // the tool to find), over a file of that name in any letter case, as DOS would; never through
  // a link, which is left as it stands.
  const std::string path = hostPathOf(savedAs);
  if (whole_files::identityOf(path, false).kind == whole_files::FileKind::regular) whole_files::removeFile(path);
  std::vector<std::uint8_t> bytes(table.begin(), table.end());
  return whole_files::createFile(path, bytes) == whole_files::CreateOutcome::created;
}

}  // namespace gridlog::standin
