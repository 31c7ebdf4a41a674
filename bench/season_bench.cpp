// Case 4: a whole season judged in one call, as a Race Director runs `gridlog-rd season show`
// after the last race, against the floor of only reading the same packages' bytes.
//
// 25 drivers, 20 races of a qualifying and a race session each: 1,000 packages in a folder per
// race, each at the format's limits (32,768 bytes of results, a 65,000-byte race CFG copy), all
// clean, read through the page cache. The call is the whole command in-process: the season
// file and its 20 events read, the folder listed, every package read and judged against its
// race's event, the season judged as a whole, and the grid written (and, in /1, the CSV, the
// JSON and the web page).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "format/race_cfg_patch.h"
#include "format/results_package.h"
#include "rd/rd_commands.h"
#include "testing/temp_dir.h"

namespace gridlog::bench {
namespace {

namespace pkg = package_format;
namespace fmt = event_format;
using Clock = std::chrono::steady_clock;

constexpr int raceCount = 20;
constexpr int driverCount = 25;
constexpr std::size_t resultsLength = 32768;
constexpr std::size_t raceCfgLength = 65000;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string initialsOf(int driver) {
  return {static_cast<char>('a' + driver % 26), static_cast<char>('a' + (driver / 26) % 26), 'x'};
}

struct SeasonShelf {
  // Made once and ended at the process's exit, after GoogleTest's own statics may have gone:
  // a directory never kept and never entered (every path is whole) asks no test's outcome.
  testing::TempDir dir{testing::TempDir::enteredPerInput};
  std::vector<std::string> packages;  // every package's path, for the floor

  SeasonShelf() {
    std::string races;
    std::string drivers;
    for (int d = 0; d < driverCount; ++d) {
      drivers += std::string(d == 0 ? "" : ",") + "{\"initials\": \"" + initialsOf(d) + "\", \"name\": \"Driver " +
                 std::to_string(d) + "\", \"division\": \"g\"}";
    }
    for (int r = 1; r <= raceCount; ++r) {
      fmt::EventConfig event;
      event.trackName = "OVAL";
      event.carCount = 40;
      event.mandated.assign(40, fmt::MandatedSet{});
      event.raceSettings.setFieldListName("GN.LST");
      event.raceSettings.setU32At(RaceSettings::racePercentAt, 50);
      event.raceSettings.setU32At(RaceSettings::temperatureAt, 600 + static_cast<std::uint32_t>(r) * 10);
      event.raceSettings.setU32At(RaceSettings::windSpeedAt, 150);
      event.raceSettings.setWindDirection(static_cast<std::uint8_t>(r * 12));
      std::array<char, 16> eventName{};
      std::snprintf(eventName.data(), eventName.size(), "r%02d.dat", r);
      dir.write(eventName.data(), fmt::encode(event));
      races += std::string(r == 1 ? "" : ",") + "{\"race\": " + std::to_string(r) + ", \"name\": \"Race " +
               std::to_string(r) + "\", \"event\": \"" + eventName.data() + "\", \"divisions\": [\"g\"]}";
      for (int d = 0; d < driverCount; ++d) {
        for (std::uint8_t session = 0; session < 2; ++session) {
          pkg::Package p;
          p.head.raceNumber = static_cast<std::uint8_t>(r);
          p.head.divisionKey = 'G';
          p.head.sessionKind = session;
          p.head.carCount = event.carCount;
          std::string initials = initialsOf(d);
          std::copy(initials.begin(), initials.end(), p.head.initials.begin());
          p.head.trackName = "OVAL";
          p.results.resize(resultsLength);
          for (std::size_t b = 0; b < p.results.size(); ++b)
            p.results[b] = static_cast<std::uint8_t>(b * 13 + static_cast<std::size_t>(d));
          p.raceCfg.resize(raceCfgLength);
          for (std::size_t b = 0; b < p.raceCfg.size(); ++b) p.raceCfg[b] = static_cast<std::uint8_t>(b);
          patchRaceCfgBytes(p.raceCfg, event.raceSettings);
          std::string text = "driver " + std::to_string(d);
          p.trailer.firstText.assign(text.begin(), text.end());
          std::array<char, 32> name{};
          std::snprintf(name.data(), name.size(), "race%02d/%s%c%02dg5.res", r, initials.c_str(),
                        session == 0 ? 'q' : 'r', r);
          dir.write(name.data(), pkg::encode(p));
          packages.push_back(dir.path() + "/" + name.data());
        }
      }
    }
    dir.makeDir("out");  // an output's folder must exist: the writer makes none
    dir.write("season.json", "{\"league\": \"Bench League\", \"season\": \"1998\", \"races\": [" + races +
                                 "], \"drivers\": [" + drivers + "]}");
  }
};

SeasonShelf& shelf() {
  static SeasonShelf season;
  return season;
}

// The floor: open, length, one read of the whole file, close, for every package.
double floorPass(const SeasonShelf& s, std::vector<std::uint8_t>& buffer, std::size_t& bytes) {
  auto start = Clock::now();
  for (const auto& name : s.packages) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    ::fstat(fd, &st);
    buffer.resize(static_cast<std::size_t>(st.st_size));
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    bytes += got < 0 ? 0 : static_cast<std::size_t>(got);
  }
  return secondsOf(Clock::now() - start);
}

// /0: the grid on the terminal; /1: the CSV, the JSON and the web page written as well.
void seasonAgainstFloor(benchmark::State& state) {
  SeasonShelf& s = shelf();
  std::vector<std::string> arguments{"season", "show", s.dir.path() + "/season.json"};
  if (state.range(0) == 1) {
    for (const char* kind : {"csv", "json", "html"}) {
      arguments.push_back(std::string("--") + kind);
      arguments.push_back(s.dir.path() + "/out/season." + kind);
    }
  }
  std::vector<std::uint8_t> buffer;
  std::size_t bytes = 0;
  double tool_s = 0;
  double floor_s = 0;
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    auto start = Clock::now();
    int status = rd::runRd(arguments, out, err);
    double pass_s = secondsOf(Clock::now() - start);
    if (status != 0 || out.str().find("1000 packages, 0 missing: 1000 clean") == std::string::npos) {
      state.SkipWithError(("the season was not judged all clean: " + err.str()).c_str());
      return;
    }
    state.SetIterationTime(pass_s);
    tool_s += pass_s;
    floor_s += floorPass(s, buffer, bytes);
  }
  benchmark::DoNotOptimize(bytes);
  const double packages = static_cast<double>(state.iterations()) * static_cast<double>(s.packages.size());
  state.counters["packages_per_s"] = packages / tool_s;
  state.counters["floor_packages_per_s"] = packages / floor_s;
  state.counters["ratio"] = tool_s / floor_s;
}
BENCHMARK(seasonAgainstFloor)
    ->Name("Season/AgainstFloor")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gridlog::bench
