// The check of the car files after the session, on real car files in a temporary directory.
#include "results/car_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "format/game.h"
#include "platform/fault_injection.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"
#include "util/byte_reader.h"

namespace gridlog::testing {
namespace {

// What verifyCarFiles leaves in an entry of racedCars that it never reads.
constexpr std::uint8_t untouched = 0xEE;

std::string carName(int i) { return "car" + std::to_string(i) + ".car"; }

// The mandated values of car i: 16-bit values held zero-extended, as the event gives them.
std::array<std::uint32_t, setupValueCount> mandatedFor(int i) {
  std::array<std::uint32_t, setupValueCount> values{};
  for (int k = 0; k < setupValueCount; ++k)
    values[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(0xF000 + 16 * i + k);
  return values;
}

// Car i as the session leaves it when nobody touched it: the mandated values at 31..62,
// byte 28 = 0x50 + i, and a first text "driver <i>".
Bytes carAfterSession(int i) {
  Bytes car(100);
  for (std::size_t b = 0; b < car.size(); ++b) car[b] = static_cast<std::uint8_t>(b * 3 + 1);
  car[game::carByteAt28Offset] = static_cast<std::uint8_t>(0x50 + i);
  auto values = mandatedFor(i);
  for (std::size_t k = 0; k < values.size(); ++k) storeLe32(car.data() + 31 + 4 * k, values[k]);
  std::string text = "driver " + std::to_string(i);
  storeLe32(car.data() + 63, static_cast<std::uint32_t>(text.size()));
  std::copy(text.begin(), text.end(), car.begin() + 67);
  return car;
}

// A state as after the game: carCount cars in CARS, their mandated values in racedCars, and
// every racedCars byte 28 marked so that a car the check never read can be told apart.
SessionState stateForCars(int carCount) {
  SessionState state;
  state.parameters.carsDir = "CARS";
  state.header.carCount = static_cast<std::int16_t>(carCount);
  for (int i = 0; i < maxCars; ++i) {
    auto car = static_cast<std::size_t>(i);
    state.foundCars[car].carFileName = carName(i);
    state.racedCars[car].setupValues = mandatedFor(i);
    state.racedCars[car].byteAt28 = untouched;
  }
  return state;
}

void writeCars(const TempDir& dir, int carCount) {
  for (int i = 0; i < carCount; ++i) dir.write("CARS/" + carName(i), carAfterSession(i));
}

// Which cars the check read: byte 28 of each is in racedCars.
std::vector<bool> carsRead(const SessionState& state, int carCount) {
  std::vector<bool> read;
  for (int i = 0; i < carCount; ++i) read.push_back(state.racedCars[static_cast<std::size_t>(i)].byteAt28 != untouched);
  return read;
}

TEST(CarCheck, UnchangedCarsPassAndEveryFileIsReadButNotWritten) {
  TempDir dir;
  writeCars(dir, 5);
  auto before = dir.snapshot();
  SessionState state = stateForCars(5);
  verifyCarFiles(state, FreshListings());
  EXPECT_EQ(0, state.verifyFlag);
  EXPECT_EQ(std::vector<bool>(5, true), carsRead(state, 5));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0x50 + i, state.racedCars[static_cast<std::size_t>(i)].byteAt28);
  EXPECT_EQ(8u, state.racedCars[0].firstTextLength);
  EXPECT_EQ("driver 0", std::string(state.racedCars[0].firstText.begin(), state.racedCars[0].firstText.begin() + 8));
  EXPECT_EQ(0u, state.racedCars[1].firstTextLength);  // only car 0's text goes into the package
  EXPECT_EQ(before, dir.snapshot());
}

TEST(CarCheck, NoCarsMeansNoFileOpenedAndACleanEmptyTrailer) {
  for (int carCount : {0, -1, -32768}) {
    SCOPED_TRACE(carCount);
    TempDir dir;
    writeCars(dir, 2);
    SessionState state = stateForCars(carCount);
    state.racedCars[0].byteAt28 = 0;
    fault_injection::arm(0);
    verifyCarFiles(state, FreshListings());
    EXPECT_EQ(0, fault_injection::operationCount());
    EXPECT_EQ(0, state.verifyFlag);
    EXPECT_EQ(0u, state.racedCars[0].firstTextLength);
    EXPECT_EQ(0, state.racedCars[0].byteAt28);
  }
}

struct ChangeCase {
  std::uint8_t expectedFlag;
  const char* change;
  std::function<void(Bytes&)> apply;
};

// One change to car 2 of five, made while the game ran.
TEST(CarCheck, OnlyTheSetupValuesCountAndTheFirstDifferenceStopsTheCheck) {
  auto setValue = [](std::size_t k, std::uint32_t v) {
    return [=](Bytes& car) { storeLe32(car.data() + 31 + 4 * k, v); };
  };
  auto flip = [](std::size_t at) { return [=](Bytes& car) { car[at] ^= 0xFF; }; };
  const ChangeCase cases[] = {
      {0, "nothing", [](Bytes&) {}},
      {1, "value 0", setValue(0, 1)},
      {1, "value 7", setValue(7, 0)},
      {1, "low 16 bits equal, high 16 bits set", setValue(3, 0x00010000u | mandatedFor(2)[3])},
      {1, "top byte of value 7 (offset 62)", flip(62)},
      {1, "first byte of value 0 (offset 31)", flip(31)},
      {0, "byte 28", flip(28)},
      {0, "byte 29", flip(29)},
      {0, "byte 30", flip(30)},
      {0, "byte 0", flip(0)},
      {0, "byte 63 (the first text's length)", flip(63)},
      {0, "the first text", flip(70)},
      {0, "the last byte", flip(99)},
      {0, "cut to 63 bytes", [](Bytes& car) { car.resize(63); }},
      {1, "cut to 62 bytes", [](Bytes& car) { car.resize(62); }},
      {1, "cut to 29 bytes", [](Bytes& car) { car.resize(29); }},
      {1, "emptied", [](Bytes& car) { car.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    TempDir dir;
    writeCars(dir, 5);
    Bytes car2 = carAfterSession(2);
    c.apply(car2);
    dir.write("CARS/car2.car", car2);
    SessionState state = stateForCars(5);
    verifyCarFiles(state, FreshListings());
    EXPECT_EQ(c.expectedFlag, state.verifyFlag);
    // After a difference in car 2 no later car is opened.
    auto read = carsRead(state, 5);
    EXPECT_TRUE(read[0] && read[1]);
    EXPECT_EQ(c.expectedFlag == 0, read[3]);
    EXPECT_EQ(c.expectedFlag == 0, read[4]);
  }
}

TEST(CarCheck, ACarThatCannotBeOpenedCountsAsADifference) {
  const std::function<void(const TempDir&)> cases[] = {
      [](const TempDir& d) { std::remove((d.path() + "/CARS/car1.car").c_str()); },
      [](const TempDir& d) { d.makeReadOnly("CARS/car1.car"); },
      [](const TempDir& d) {
        std::remove((d.path() + "/CARS/car1.car").c_str());
        d.makeDir("CARS/car1.car");
      },
  };
  int n = 0;
  for (const auto& breakCar1 : cases) {
    SCOPED_TRACE(n++);
    TempDir dir;
    writeCars(dir, 3);
    breakCar1(dir);
    SessionState state = stateForCars(3);
    verifyCarFiles(state, FreshListings());
    EXPECT_EQ(1, state.verifyFlag);
    EXPECT_EQ((std::vector<bool>{true, false, false}), carsRead(state, 3));
  }
}

TEST(CarCheck, CarThreeDifferingAtValueFiveStopsThere) {
  TempDir dir;
  writeCars(dir, 8);
  Bytes car3 = carAfterSession(3);
  storeLe32(car3.data() + 31 + 4 * 5, 0);
  storeLe32(car3.data() + 31 + 4 * 6, 0);
  dir.write("CARS/car3.car", car3);
  // Cars 4 onward are not opened: the flag would be 1 anyway with car 5 missing, so byte 28
  // of cars 4 and 5 is what shows it.
  std::remove((dir.path() + "/CARS/car5.car").c_str());
  SessionState state = stateForCars(8);
  verifyCarFiles(state, FreshListings());
  EXPECT_EQ(1, state.verifyFlag);
  EXPECT_EQ((std::vector<bool>{true, true, true, true, false, false, false, false}), carsRead(state, 8));
  EXPECT_EQ(0x53, state.racedCars[3].byteAt28);
}

TEST(CarCheck, ADifferenceInCarZeroOpensNoOtherCarButStillReadsItsTextAndByte) {
  long operationsForOneCar = 0;
  {
    TempDir dir;
    writeCars(dir, 1);
    Bytes car0 = carAfterSession(0);
    storeLe32(car0.data() + 31, 0);
    dir.write("CARS/car0.car", car0);
    SessionState state = stateForCars(1);
    fault_injection::arm(0);
    verifyCarFiles(state, FreshListings());
    operationsForOneCar = fault_injection::operationCount();
  }
  TempDir dir;
  writeCars(dir, 4);
  Bytes car0 = carAfterSession(0);
  storeLe32(car0.data() + 31, 0);
  dir.write("CARS/car0.car", car0);
  dir.makeReadOnly("CARS/car1.car");  // would count too, but is never reached
  SessionState state = stateForCars(4);
  fault_injection::arm(0);
  verifyCarFiles(state, FreshListings());
  EXPECT_EQ(operationsForOneCar, fault_injection::operationCount());
  EXPECT_EQ(1, state.verifyFlag);
  EXPECT_EQ(0x50, state.racedCars[0].byteAt28);
  EXPECT_EQ(8u, state.racedCars[0].firstTextLength);
  EXPECT_EQ((std::vector<bool>{true, false, false, false}), carsRead(state, 4));
}

struct FirstTextCase {
  std::string expectedText;  // also gives the expected length
  std::uint8_t expectedFlag;
  const char* file;
  std::function<void(Bytes&)> shape;
};

// Car 0's first text goes into the package with its length byte: at most the 40 bytes of
// firstText, and only the bytes that are really there.
TEST(CarCheck, CarZeroFirstText) {
  auto withText = [](std::uint32_t l1, std::string text) {
    return [=](Bytes& car) {
      car.resize(67);
      storeLe32(car.data() + 63, l1);
      car.insert(car.end(), text.begin(), text.end());
    };
  };
  std::string numbered;
  for (int i = 0; i < 60; ++i) numbered.push_back(static_cast<char>('A' + i % 26));
  const FirstTextCase cases[] = {
      {"driver 0", 0, "as written", [](Bytes&) {}},
      {"", 0, "L1 = 0", withText(0, "")},
      {numbered.substr(0, 40), 0, "L1 = 60", withText(60, numbered)},
      {numbered.substr(0, 40), 0, "L1 = 40", withText(40, numbered)},
      {numbered.substr(0, 39), 0, "L1 = 39", withText(39, numbered)},
      {"ABCDE", 0, "L1 = 0x10005 (a 16-bit count)", withText(0x10005, numbered)},
      {"ABCDEFGH", 0, "file ends inside the text", withText(20, "ABCDEFGH")},
      {"", 0, "file ends right after L1", withText(20, "")},
      {"", 0, "66 bytes: no whole L1", [](Bytes& car) { car.resize(66); }},
      {"", 0, "63 bytes: no L1", [](Bytes& car) { car.resize(63); }},
      {"", 1, "62 bytes: setup values incomplete", [](Bytes& car) { car.resize(62); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    writeCars(dir, 2);
    Bytes car0 = carAfterSession(0);
    c.shape(car0);
    dir.write("CARS/car0.car", car0);
    SessionState state = stateForCars(2);
    verifyCarFiles(state, FreshListings());
    const CarRecord& raced = state.racedCars[0];
    EXPECT_EQ(c.expectedFlag, state.verifyFlag);
    ASSERT_EQ(c.expectedText.size(), raced.firstTextLength);
    EXPECT_EQ(c.expectedText, std::string(raced.firstText.begin(), raced.firstText.begin() + raced.firstTextLength));
    EXPECT_EQ(0x50, raced.byteAt28);
  }
}

}  // namespace
}  // namespace gridlog::testing
