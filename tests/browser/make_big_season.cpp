// A real league's season on disk, for the page's layout test: 30 races of a qualifying and a
// race session each, run by both divisions with an event per division, 40 drivers in each
// division with long names, and long race names. Nearly every session has its package, with
// the problems a season meets planted among them (a flagged car, a resent session, a missing
// driver, a misnamed file), and the last four races still to come.
//
//   gridlog_big_season DIR     writes DIR/season.json, DIR/events/*.dat and DIR/raceNN/*.res
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "format/race_cfg_patch.h"
#include "format/results_package.h"

namespace {

namespace fs = std::filesystem;
namespace fmt = gridlog::event_format;
namespace pkg = gridlog::package_format;

constexpr int raceCount = 30;
// Races 27 to 30 still get their event files and their place in season.json, but the package loop
// stops at 26, so no raceNN directory is made for them.
constexpr int racesRun = 26;
constexpr int driversPerDivision = 40;
constexpr std::size_t raceCfgLength = 120;

// False means the file did not open or the write failed. A directory that cannot be created throws
// instead, which main does not catch. An existing file is replaced, but files left from an earlier
// run under other names stay.
bool writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Forty drivers need more than one letter after the division: driver 0 of 'g' is "gaa", driver 14
// "gao", driver 27 "gbb".
std::string initialsOf(char division, int driver) {
  return {division, static_cast<char>('a' + driver / 26), static_cast<char>('a' + driver % 26)};
}

const std::array<const char*, 8> firstNames = {"Alexandra",   "Bartholomew", "Konstantin", "Maximiliane",
                                               "Christopher", "Evangeline",  "Sebastian",  "Wilhelmina"};
const std::array<const char*, 8> lastNames = {
    "Fitzgerald-Montgomery", "van der Westhuizen", "Papadopoulos", "Oyelaran-Whitfield",
    "Castellanos",           "Abernathy",          "Kowalczyk",    "Lindqvist"};
const std::array<const char*, 6> places = {"Grand Prix of the Northern Hills", "Twin Pines Superspeedway",
                                           "Autumn Classic at Lakeside Oval",  "Night Race",
                                           "Mountain Road Course Endurance",   "Harbour 400"};

// Depends on nothing but its arguments, so main can call it once for the .dat file and again for
// the packages and get the same settings both times.
fmt::EventConfig eventFor(int race, char division) {
  fmt::EventConfig event;
  event.trackName = "OVAL";
  event.carCount = 3;
  event.mandated.assign(3, fmt::MandatedSet{});
  event.raceSettings.setFieldListName(division == 'g' ? "GN.LST" : "LM.LST");
  event.raceSettings.setU32At(gridlog::RaceSettings::racePercentAt, 50);
  event.raceSettings.setU32At(gridlog::RaceSettings::temperatureAt, 600 + static_cast<std::uint32_t>(race) * 5);
  event.raceSettings.setU32At(gridlog::RaceSettings::windSpeedAt, 150);
  // Race 30 gives 210. From race 37 on the product would no longer fit the byte and would wrap.
  event.raceSettings.setWindDirection(static_cast<std::uint8_t>(race * 7));
  return event;
}

std::vector<std::uint8_t> packageFor(int race, char division, std::uint8_t session, const std::string& initials,
                                     const fmt::EventConfig& event, std::uint8_t verifyFlag, char run) {
  pkg::Package p;
  p.head.raceNumber = static_cast<std::uint8_t>(race);
  p.head.divisionKey = static_cast<std::uint8_t>(division == 'g' ? 'G' : 'L');
  p.head.sessionKind = session;
  p.head.carCount = event.carCount;
  // Copies without a length check, so the initials must fit the header's array.
  std::copy(initials.begin(), initials.end(), p.head.initials.begin());
  p.head.trackName = event.trackName;
  // The run character is what makes the results of a resent session differ from the first ones.
  p.results = {'P', static_cast<std::uint8_t>(run), ' ', 'x'};
  p.raceCfg.resize(raceCfgLength);
  for (std::size_t b = 0; b < p.raceCfg.size(); ++b) p.raceCfg[b] = static_cast<std::uint8_t>(b);
  // Must follow the fill above, which would otherwise overwrite the event's settings with the
  // counting bytes.
  gridlog::patchRaceCfgBytes(p.raceCfg, event.raceSettings);
  std::string text = "driver";
  p.trailer.verifyFlag = verifyFlag;
  p.trailer.firstText.assign(text.begin(), text.end());
  return pkg::encode(p);
}

// Adds the quotes but escapes nothing: the text must hold no quote, backslash or control
// character.
std::string jsonText(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gridlog_big_season DIR\n");
    return 2;
  }
  fs::path dir(argv[1]);
  std::string races;
  for (int r = 1; r <= raceCount; ++r) {
    std::array<char, 64> name{};
    std::snprintf(name.data(), name.size(), "r%02d", r);
    std::string base(name.data());
    for (char division : {'g', 'l'}) {
      if (!writeFile(dir / "events" / (base + division + ".dat"), fmt::encode(eventFor(r, division)))) return 1;
    }
    // The number keeps names apart when the six places come round again: race 1 is "Twin Pines
    // Superspeedway 10", race 7 the same place with 70.
    std::string raceName =
        std::string(places[static_cast<std::size_t>(r) % places.size()]) + " " + std::to_string(r * 10);
    races += std::string(r == 1 ? "" : ",\n    ") + "{\"race\": " + std::to_string(r) +
             ", \"name\": " + jsonText(raceName) + ", \"events\": {\"g\": \"events/" + base +
             "g.dat\", \"l\": \"events/" + base + "l.dat\"}}";
  }
  std::string drivers;
  for (char division : {'g', 'l'}) {
    for (int d = 0; d < driversPerDivision; ++d) {
      // Full names repeat within a division: driver 24 has the same name as driver 0, since both
      // indexes come round after 24. Only the initials tell them apart.
      std::string name = std::string(firstNames[static_cast<std::size_t>(d) % firstNames.size()]) + " " +
                         lastNames[static_cast<std::size_t>(d / 3 + (division == 'l' ? 3 : 0)) % lastNames.size()];
      drivers += std::string(drivers.empty() ? "" : ",\n    ") + "{\"initials\": " + jsonText(initialsOf(division, d)) +
                 ", \"name\": " + jsonText(name) + ", \"division\": " + jsonText(std::string(1, division)) + "}";
    }
  }
  std::string season =
      "{\"league\": \"Northern Counties Stock Car League\", \"season\": \"1998\",\n  \"races\": [\n    " + races +
      "],\n  \"drivers\": [\n    " + drivers + "]}\n";
  if (!writeFile(dir / "season.json", std::vector<std::uint8_t>(season.begin(), season.end()))) return 1;

  for (int r = 1; r <= racesRun; ++r) {
    for (char division : {'g', 'l'}) {
      fmt::EventConfig event = eventFor(r, division);
      for (int d = 0; d < driversPerDivision; ++d) {
        std::string initials = initialsOf(division, d);
        for (std::uint8_t session = 0; session < 2; ++session) {
          // A fixed formula in place of random numbers, so each run plants the same problems in
          // the same cells. It is at least 131, so no remainder test is met by a plain zero.
          int seed = r * 131 + d * 17 + session * 7 + (division == 'l' ? 3 : 0);
          // Race 1, division 'g', driver 14, qualifying: 131 + 238 = 369 = 9 * 41, so "gao" has no
          // qualifying package there.
          if (seed % 41 == 0) continue;  // missing
          std::array<char, 64> name{};
          std::snprintf(name.data(), name.size(), "race%02d/%s%c%02d%c5.res", r, initials.c_str(),
                        session == 0 ? 'q' : 'r', r, division);
          std::string file(name.data());
          // Race 1, 'g', driver 11, qualifying gives 318 = 6 * 53 and "race01/gal-renamed.res".
          // The name drops the session, yet a driver's two sessions cannot collide: their seeds
          // differ by 7, so at most one is a multiple of 53.
          if (seed % 53 == 0) file = "race" + file.substr(4, 3) + initials + "-renamed.res";  // misnamed
          std::uint8_t flag = seed % 47 == 0 ? 1 : 0;
          if (!writeFile(dir / file, packageFor(r, division, session, initials, event, flag, '1'))) return 1;
          if (seed % 37 == 0) {  // run again and both sent: two packages in one cell
            // Characters 4 to 6 are the two race digits and the slash, and 7 skips "race01/", so
            // both rely on two-digit races. Seed 148 = 4 * 37 (race 1, "gab", qualifying) adds
            // "race01/again/gabq01g5.res". The second package is built with the flag set and takes
            // the regular name even when the first was misnamed.
            if (!writeFile(dir / ("race" + file.substr(4, 3) + "again/" + std::string(name.data() + 7)),
                           packageFor(r, division, session, initials, event, 1, '2'))) {
              return 1;
            }
          }
        }
      }
    }
  }
  return 0;
}
