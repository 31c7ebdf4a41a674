// What the stand-in game reads from and writes to the game's files.
//
// A real Nascar 2 takes its race settings from the race CFG file, its track from the track
// text, its field from the field list and car files, and saves results under a name that the
// driver types. The stand-in does the same, as far as a session around GRIDLOG needs: it shows
// what it found (so a person can see the event's patch took effect), can alter one car's setup
// (as a driver who tampers would), and saves a small results table. Names are DOS names,
// looked up case-insensitively, as a DOS program finds them, and every file is reached through
// platform/whole_files.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gridlog::standin {

// The game's fixed directories, as a stock installation has them.
constexpr const char* tracksDir = "TRACKS";
constexpr const char* carsDir = "CARS";

// The race CFG fields that the stand-in shows (offsets as the event's patch writes them).
struct RaceCfgView {
  std::string fieldListBaseName;   // offset 12, up to its zero (at most 8 characters)
  std::uint32_t racePercent = 0;   // offset 4
  std::uint32_t temperature = 0;   // offset 45, tenths of a degree
  std::uint8_t windSpeed = 0;      // offset 52, the low byte (tenths of a mph)
  std::uint8_t windDirection = 0;  // offset 53, 256ths of a turn from East
};

// Nothing when the file is missing or shorter than the patched range.
std::optional<RaceCfgView> readRaceCfg(const std::string& cfgName);

// The first line of TRACKS\<track>\<track>.txt that holds "LAPS" (line end cut), an empty
// text when no line does; nothing when the track has no text file.
std::optional<std::string> trackLapsLine(const std::string& trackName);

// The track directories under TRACKS, in byte order of their names.
std::vector<std::string> trackNames();

// The car file names of CARS\<baseName>.lst, every entry up to the end of the file;
// nothing when the field list cannot be read.
std::optional<std::vector<std::string>> readField(const std::string& fieldListBaseName);

// Adds 1 to setup value 0 (offset 31) of CARS\<carFileName>; the value before and after,
// or nothing when the car file cannot be changed.
struct SetupChange {
  std::uint32_t before = 0;
  std::uint32_t after = 0;
};
std::optional<SetupChange> bumpFirstSetupValue(const std::string& carFileName);

// The results table the stand-in saves: DOS text, CR LF line ends.
std::string resultsTable(const std::vector<std::string>& field, const RaceCfgView& cfg);

// Saves the table under the name upper-cased, as a DOS game does; false when it could not.
bool saveResults(const std::string& name, const std::string& table, std::string& savedAs);

}  // namespace gridlog::standin
