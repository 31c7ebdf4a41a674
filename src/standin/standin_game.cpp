#include "standin/standin_game.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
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

std::string upperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::optional<RaceCfgView> readRaceCfg(const std::string& cfgName) {
  auto bytes = files::readWhole(cfgName);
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
  std::string path = files::joinDosPath(files::joinDosPath(tracksDir, trackName), trackName);
  auto bytes = files::readWhole(path + trackTextExtension);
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
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(files::resolveDosPath(tracksDir), error)) {
    if (entry.is_directory(error)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<std::string>> readField(const std::string& fieldListBaseName) {
  auto bytes = files::readWhole(files::joinDosPath(carsDir, fieldListBaseName + ".lst"));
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
  auto car = files::File::openReadWrite(files::joinDosPath(carsDir, carFileName));
  if (!car || !car->seek(carSetupValuesOffset)) return std::nullopt;
  std::uint8_t value[4] = {};
  auto got = car->read(value);
  if (!got || *got != sizeof value) return std::nullopt;
  SetupChange change;
  change.before = le32At(value, 0).value_or(0);
  change.after = change.before + 1;
  storeLe32(value, change.after);
  if (!car->seek(carSetupValuesOffset) || !car->write(value)) return std::nullopt;
  if (!car->close()) return std::nullopt;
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
  auto file = files::File::create(savedAs);
  if (!file) return false;
  std::vector<std::uint8_t> bytes(table.begin(), table.end());
  bool written = file->write(bytes);
  return file->close() && written;
}

}  // namespace gridlog::standin
