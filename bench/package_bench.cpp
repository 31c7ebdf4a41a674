// Case 3: reading and checking 1,000 results packages, as the Race Directors do after an event,
// against the floor of only reading the same files.
//
// Each package is at the format's limits: 32,768 bytes of results and a 65,000-byte race CFG
// copy, as the session of case 1 writes them. The packages lie in a temporary directory and are
// read through the page cache (the Race Directors read what they just received).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "event/race_cfg.h"
#include "format/results_package.h"
#include "platform/whole_files.h"
#include "rd/package_report.h"
#include "testing/temp_dir.h"

namespace gridlog::bench {
namespace {

namespace pkg = package_format;
using Clock = std::chrono::steady_clock;

constexpr int packageCount = 1000;
constexpr std::size_t resultsLength = 32768;
constexpr std::size_t raceCfgLength = 65000;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The event the packages were run for, and a thousand drivers' packages of it.
struct PackageShelf {
  // Made once and ended at the process's exit, after GoogleTest's own statics may have gone:
  // a directory never kept and never entered (every path is whole) asks no test's outcome.
  testing::TempDir dir{testing::TempDir::enteredPerInput};
  event_format::EventConfig event;
  std::vector<std::string> names;

  PackageShelf() {
    event.trackName = "OVAL";
    event.carCount = 40;
    event.raceSettings.setFieldListName("GN.LST");
    event.raceSettings.setU32At(RaceSettings::racePercentAt, 50);
    event.raceSettings.setU32At(RaceSettings::temperatureAt, 855);
    event.raceSettings.setU32At(RaceSettings::windSpeedAt, 150);
    event.raceSettings.setWindDirection(64);
    for (int i = 0; i < packageCount; ++i) {
      pkg::Package p;
      p.head.raceNumber = 7;
      p.head.divisionKey = 'G';
      p.head.sessionKind = 1;
      p.head.carCount = event.carCount;
      p.head.initials = {'a', 'b', static_cast<std::uint8_t>('a' + i % 26)};
      p.head.trackName = "OVAL";
      p.results.resize(resultsLength);
      for (std::size_t b = 0; b < p.results.size(); ++b)
        p.results[b] = static_cast<std::uint8_t>(b * 13 + static_cast<std::size_t>(i));
      p.raceCfg.resize(raceCfgLength);
      for (std::size_t b = 0; b < p.raceCfg.size(); ++b) p.raceCfg[b] = static_cast<std::uint8_t>(b);
      patchRaceCfgBytes(p.raceCfg, event.raceSettings);
      std::string text = "driver " + std::to_string(i % 10);
      p.trailer.firstText.assign(text.begin(), text.end());
      p.trailer.byteAt28 = 28;
      std::array<char, 32> name{};
      std::snprintf(name.data(), name.size(), "pkg%04d.res", i);
      dir.write(name.data(), pkg::encode(p));
      names.push_back(dir.path() + "/" + name.data());  // whatever the current directory is later
    }
  }
};

PackageShelf& shelf() {
  static PackageShelf packages;
  return packages;
}

// The floor: open, length, one read of the whole file, close.
std::size_t readFloor(const std::string& name, std::vector<std::uint8_t>& buffer) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  ::fstat(fd, &st);
  buffer.resize(static_cast<std::size_t>(st.st_size));
  ssize_t got = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

double floorPass(const PackageShelf& s, std::vector<std::uint8_t>& buffer, std::size_t& bytes) {
  auto start = Clock::now();
  for (const auto& name : s.names) bytes += readFloor(name, buffer);
  return secondsOf(Clock::now() - start);
}

void reportPair(benchmark::State& state, double tool_s, double floor_s) {
  const double packages = static_cast<double>(state.iterations()) * packageCount;
  state.counters["packages_per_s"] = packages / tool_s;
  state.counters["floor_packages_per_s"] = packages / floor_s;
  state.counters["ratio"] = tool_s / floor_s;
}

// The package format alone (results_package.h): the split of the race CFG copy from the
// trailer, then the package decoded, over bytes read as the floor reads them.
void packageFormatAgainstFloor(benchmark::State& state) {
  PackageShelf& s = shelf();
  std::vector<std::uint8_t> buffer;
  std::size_t bytes = 0;
  double tool_s = 0;
  double floor_s = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (const auto& name : s.names) {
      readFloor(name, buffer);
      auto lengths = pkg::possibleRaceCfgLengths(buffer);
      if (lengths.size() != 1) {
        state.SkipWithError("a package did not split into one race CFG copy and a trailer");
        return;
      }
      auto package = pkg::decode(buffer, lengths.front());
      if (!package || package->trailer.verifyFlag != 0) {
        state.SkipWithError("a package did not decode");
        return;
      }
      benchmark::DoNotOptimize(package->raceCfg.data());
    }
    double pass_s = secondsOf(Clock::now() - start);
    state.SetIterationTime(pass_s);
    tool_s += pass_s;
    floor_s += floorPass(s, buffer, bytes);
  }
  benchmark::DoNotOptimize(bytes);
  reportPair(state, tool_s, floor_s);
}
BENCHMARK(packageFormatAgainstFloor)
    ->Name("Packages/FormatAgainstFloor")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The Race Directors' tool's check: its reader of whole files, then the report of each package
// judged against the event (the split, the decode, the head and every patched race CFG byte).
void rdCheckAgainstFloor(benchmark::State& state) {
  PackageShelf& s = shelf();
  std::vector<std::uint8_t> buffer;
  std::size_t bytes = 0;
  double tool_s = 0;
  double floor_s = 0;
  rd::PackageOptions options;
  options.event = &s.event;
  Bytes kept;  // the tool's buffer, kept from package to package as `package check` keeps it
  for (auto _ : state) {
    auto start = Clock::now();
    for (const auto& name : s.names) {
      auto read = whole_files::readFileInto(name, pkg::maxPackageLength, kept);
      if (read.outcome != whole_files::FileRead::Outcome::read) {
        state.SkipWithError("a package could not be read");
        return;
      }
      auto report = rd::inspectPackage(name, ByteSpan(kept).first(static_cast<std::size_t>(read.length)), options);
      if (report.outcome != rd::PackageOutcome::clean) {
        state.SkipWithError("a package was not clean");
        return;
      }
      benchmark::DoNotOptimize(report.package->raceCfg.data());
    }
    double pass_s = secondsOf(Clock::now() - start);
    state.SetIterationTime(pass_s);
    tool_s += pass_s;
    floor_s += floorPass(s, buffer, bytes);
  }
  benchmark::DoNotOptimize(bytes);
  reportPair(state, tool_s, floor_s);
}
BENCHMARK(rdCheckAgainstFloor)->Name("Packages/RdCheckAgainstFloor")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gridlog::bench
