// Car file preparation: each car of the field carries the mandated setup values at 31..62
// and nothing else of its file changes, its own values are kept for the restore, and a car
// file that cannot hold its values (missing, short, read-only) is passed over and left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "cars/car_files.h"
#include "cars/restore.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

SetupValues mandatedFor(std::size_t car) {
  return {0xFFFF, 0x1234, static_cast<std::uint32_t>(car),         0, 1,
          0x8000, 0x00FF, static_cast<std::uint32_t>(0xA000 + car)};
}

Bytes le32s(const SetupValues& values) {
  Bytes out;
  for (auto v : values) appendLe32(out, v);
  return out;
}

// A car file of `length` bytes with bytes of its own (byte b holds b * 7 + car).
Bytes carOfLength(std::size_t length, std::size_t car) {
  Bytes bytes = GameDir::sampleCarFile(static_cast<int>(car));
  bytes.resize(length, 0x5C);
  return bytes;
}

TEST(CarFiles, PrepareWritesOnlyTheSetupValues) {
  struct Case {
    const char* name;
    std::optional<std::size_t> length;  // nothing: no such file
    bool prepared;
    bool readOnly = false;
    bool holdsMandated = false;
  };
  const Case cases[] = {
      {"car0.car", 100, true},
      {"car1.car", 63, true},   // the shortest file that holds all eight values
      {"car2.car", 66, true},   // shorter than the fixed part: the values are still there
      {"car3.car", 62, false},  // one byte short: writing would lengthen the driver's file
      {"car4.car", std::nullopt, false},
      {"car5.car", 0, false},
      {"car6.car", 100, false, true},
      {"car7.car", 100, true, false, true},  // already holds the mandated values: still written
  };
  TempDir dir;
  TestHost t;
  SessionState state;
  state.parameters.carsDir = "CARS";
  state.header.carCount = static_cast<std::int16_t>(std::size(cases));
  // In whole seconds: a file system keeps its own fraction of a second (Windows 100 ns).
  const auto old =
      std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
  std::vector<Bytes> before;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    state.foundCars[i].carFileName = c.name;
    state.racedCars[i].setupValues = mandatedFor(i);
    Bytes bytes;
    if (c.length) {
      bytes = carOfLength(*c.length, i);
      if (c.holdsMandated) {
        Bytes values = le32s(mandatedFor(i));
        std::copy(values.begin(), values.end(), bytes.begin() + 31);
      }
      dir.write(std::string("CARS/") + c.name, bytes);
      fs::last_write_time(dir.path() + "/CARS/" + c.name, old);
      if (c.readOnly) dir.makeReadOnly(std::string("CARS/") + c.name);
    }
    before.push_back(bytes);
  }
  auto tree = dir.snapshot();

  prepareCarFiles(t.host, state, FreshListings(), {});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string path = dir.path() + "/CARS/" + c.name;
    ASSERT_EQ(c.length.has_value(), fs::exists(path));
    if (!c.length) {
      EXPECT_EQ(SetupValues{}, state.foundCars[i].setupValues);
      continue;
    }
    Bytes now = dir.read(std::string("CARS/") + c.name);
    ASSERT_EQ(before[i].size(), now.size());
    EXPECT_EQ(c.prepared, fs::last_write_time(path) != old) << "written or not";
    if (!c.prepared) {
      EXPECT_EQ(before[i], now);
      EXPECT_EQ(SetupValues{}, state.foundCars[i].setupValues);  // nothing that was never read
      continue;
    }
    Bytes expected = before[i];
    Bytes values = le32s(mandatedFor(i));
    std::copy(values.begin(), values.end(), expected.begin() + 31);
    EXPECT_EQ(expected, now);
    EXPECT_EQ(Bytes(before[i].begin() + 31, before[i].begin() + 63), le32s(state.foundCars[i].setupValues));
  }

  undoRun(t.host, state);
  EXPECT_EQ(tree, dir.snapshot());
  EXPECT_EQ(0, state.filesNotPutBack);
  EXPECT_EQ("", t.console.transcript());
}

TEST(CarFiles, NoCarsOpensNoCarFile) {
  for (std::int16_t carCount : {std::int16_t{0}, std::int16_t{-1}}) {
    TempDir dir;
    TestHost t;
    dir.write("CARS/car0.car", GameDir::sampleCarFile(0));
    const auto old =
        std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(1000));
    fs::last_write_time(dir.path() + "/CARS/car0.car", old);
    SessionState state;
    state.parameters.carsDir = "CARS";
    state.header.carCount = carCount;
    state.foundCars[0].carFileName = "car0.car";
    state.racedCars[0].setupValues = mandatedFor(0);
    prepareCarFiles(t.host, state, FreshListings(), {});
    EXPECT_EQ(old, fs::last_write_time(dir.path() + "/CARS/car0.car")) << carCount;
    EXPECT_EQ(GameDir::sampleCarFile(0), dir.read("CARS/car0.car"));
  }
}

TEST(CarFiles, TheGameRunsWithTheMandatedValues) {
  GameDir g;
  g.carNames = {"car0.car", "SHORT.CAR", "gone.car", "Car3.Car"};
  g.event.carCount = 4;
  g.event.mandated.resize(4);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t k = 0; k < 8; ++k) g.event.mandated[i][k] = static_cast<std::uint16_t>(0xFFF0 - 16 * i - k);
  }
  g.write();
  g.dir.write("CARS/SHORT.CAR", carOfLength(62, 1));
  fs::remove(g.dir.path() + "/CARS/gone.car");
  auto before = g.dir.snapshot();

  TestHost t;
  bool played = false;
  t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
    played = true;
    for (std::size_t i : {std::size_t{0}, std::size_t{3}}) {
      std::string name = "CARS/" + g.carNames[i];
      Bytes expected = before.at(name);
      for (std::size_t k = 0; k < 8; ++k) {
        storeLe32(expected.data() + 31 + 4 * k, g.event.mandated[i][k]);  // zero-extended
      }
      EXPECT_EQ(expected, g.dir.read(name)) << name;
    }
    EXPECT_EQ(before.at("CARS/SHORT.CAR"), g.dir.read("CARS/SHORT.CAR"));
    EXPECT_FALSE(g.dir.exists("CARS/gone.car"));
    g.dir.write("ABCR07G5.STN", std::string("results"));
  });
  GameDir::typeNewDriver(t.console);

  EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
  EXPECT_TRUE(played);
  auto after = g.dir.snapshot();
  after.erase("abcr07g5.res");
  after.erase("ABCR07G5.STN");
  EXPECT_EQ(before, after);
  EXPECT_EQ(std::string::npos, t.console.transcript().find("I could not put back"));
}

}  // namespace
}  // namespace gridlog::testing
