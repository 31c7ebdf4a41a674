// The event config reader: the header, the scrambled track text, the mandated value sets and
// the race settings block, read forward from real files (hand-built bytes and files written by
// the Race Directors' encoder), and the format's decoder on every truncation of a valid file.
#include <gtest/gtest.h>

#include <optional>

#include "event/event_config.h"
#include "format/event_config_format.h"
#include "format/scramble.h"
#include "testing/game_dir.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::testing {
namespace {

namespace fmt = event_format;

// What the reader made of the file, step by step as the intake calls it.
struct ReadEvent {
  SessionState state;
  Bytes trackText;
};

// The intake's forward pass over the file; nothing when a step found the file too short.
std::optional<ReadEvent> readEvent(TestHost& t, const std::string& name = "cfg.dat") {
  ReadEvent read;
  read.state.eventConfigName = name;
  try {
    openEventConfig(t.host, read.state, FreshListings());
    auto block = readTrackTextBlock(read.state);
    if (!block) return std::nullopt;
    read.trackText.assign(block->data(), block->data() + block->size());
    readMandatedValues(t.host, read.state);
    readRaceSettings(t.host, read.state);
  } catch (const RunEnd&) {
    return std::nullopt;
  }
  closeEventConfig(read.state);
  return read;
}

RaceSettings someSettings() {
  RaceSettings s;
  s.setFieldListName("Late.LST");
  for (std::size_t b = RaceSettings::fieldListNameWidth; b < RaceSettings::size; ++b) {
    s.bytes[b] = static_cast<std::uint8_t>(0xC0 + b);  // scrambles across the 256 boundary
  }
  return s;
}

TEST(EventConfigReader, HandBuiltFileIsReadAsStored) {
  TempDir dir;
  RaceSettings plain = someSettings();
  Bytes file = {
      0x03,
      0x00,
      0x00,
      0x00,  // textLength 3
      0x02,
      0x00,  // carCount 2
      0x04,
      'O',
      'v',
      'A',
      'l',  // the track name, letter case as stored
      0x6B,
      0x37,
      0x34,  // "A\r\n" stored as plain + 42
      // car 0: FF FF, 34 12, 00 80 and five more, plain
      0xFF,
      0xFF,
      0x34,
      0x12,
      0x00,
      0x80,
      0x01,
      0x00,
      0x02,
      0x00,
      0x03,
      0x00,
      0x04,
      0x00,
      0x05,
      0x00,
      // car 1
      0x10,
      0x00,
      0x11,
      0x00,
      0x12,
      0x00,
      0x13,
      0x00,
      0x14,
      0x00,
      0x15,
      0x00,
      0x16,
      0x00,
      0x17,
      0x00,
  };
  for (auto b : plain.bytes) file.push_back(static_cast<std::uint8_t>(b + 42));
  for (int i = 0; i < 300; ++i) file.push_back(0xEE);  // after the race settings: never read
  dir.write("cfg.dat", file);

  TestHost t;
  auto read = readEvent(t);
  ASSERT_TRUE(read);
  const SessionState& s = read->state;
  EXPECT_EQ(3u, s.header.textLength);
  EXPECT_EQ(2, s.header.carCount);
  EXPECT_EQ(4, s.header.trackNameLength);
  EXPECT_EQ("OvAl", s.header.trackName.view());
  EXPECT_EQ((Bytes{'A', '\r', '\n'}), read->trackText);
  // Zero-extended into the 32-bit slots: FF FF is 65,535 and 00 80 is 32,768, never negative.
  EXPECT_EQ((std::array<std::uint32_t, 8>{65535, 4660, 32768, 1, 2, 3, 4, 5}), s.racedCars[0].setupValues);
  EXPECT_EQ((std::array<std::uint32_t, 8>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}), s.racedCars[1].setupValues);
  EXPECT_EQ((std::array<std::uint32_t, 8>{}), s.racedCars[2].setupValues);
  EXPECT_EQ(plain.bytes, s.raceSettings.bytes);
  EXPECT_EQ("", t.console.transcript());  // the reader writes nothing on the screen
}

TEST(EventConfigReader, GeneratedFilesReadBackWhateverTheCarCount) {
  struct Case {
    std::int16_t carCount;
    std::size_t sets;      // mandated value sets in the file
    std::size_t trailing;  // bytes after the race settings block
  };
  const Case cases[] = {
      {0, 0, 0},                     // the race settings follow the track text directly
      {-1, 0, 0},                    // FF FF: no cars, not "above 40"
      {-32768, 0, 5},                // any negative count: no cars
      {1, 1, 0},      {3, 3, 4096},  // trailing bytes change nothing
      {40, 40, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.carCount);
    TempDir dir;
    fmt::EventConfig e = GameDir::sampleEvent();
    e.carCount = c.carCount;
    e.mandated.clear();
    for (std::size_t i = 0; i < c.sets; ++i) {
      fmt::MandatedSet set{};
      for (std::size_t k = 0; k < set.size(); ++k) set[k] = static_cast<std::uint16_t>(0xF000 + 16 * i + k);
      e.mandated.push_back(set);
    }
    e.raceSettings = someSettings();
    Bytes file = fmt::encode(e);
    file.insert(file.end(), c.trailing, 0x5A);
    dir.write("cfg.dat", file);

    TestHost t;
    auto read = readEvent(t);
    ASSERT_TRUE(read);
    EXPECT_EQ(c.carCount, read->state.header.carCount);
    EXPECT_EQ(e.trackText, read->trackText);
    EXPECT_EQ(e.raceSettings.bytes, read->state.raceSettings.bytes);
    for (std::size_t i = 0; i < static_cast<std::size_t>(maxCars); ++i) {
      std::array<std::uint32_t, 8> expected{};
      if (i < c.sets) std::copy(e.mandated[i].begin(), e.mandated[i].end(), expected.begin());
      EXPECT_EQ(expected, read->state.racedCars[i].setupValues) << "car " << i;
    }
  }
}

TEST(EventConfigReader, LongestTrackTextIsDescrambledCompletely) {
  TempDir dir;
  fmt::EventConfig e = GameDir::sampleEvent();
  e.trackText.resize(fmt::maxTextLength);
  for (std::size_t p = 0; p < e.trackText.size(); ++p) e.trackText[p] = static_cast<std::uint8_t>(p * 31 + p / 256);
  Bytes file = fmt::encode(e);
  dir.write("cfg.dat", file);

  TestHost t;
  auto read = readEvent(t);
  ASSERT_TRUE(read);
  EXPECT_EQ(32768u, read->state.header.textLength);
  EXPECT_EQ(e.trackText, read->trackText);  // the last byte (position 32,767) included
  EXPECT_EQ(e.raceSettings.bytes, read->state.raceSettings.bytes);

  auto decoded = fmt::decode(file);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(e.trackText, decoded->trackText);
}

TEST(EventConfigReader, ReadOnlyEventConfigIsReadAndLeftAsItWas) {
  TempDir dir;
  Bytes file = fmt::encode(GameDir::sampleEvent());
  dir.write("cfg.dat", file);
  dir.makeReadOnly("cfg.dat");

  TestHost t;
  auto read = readEvent(t);
  ASSERT_TRUE(read);
  EXPECT_EQ("OVAL", read->state.header.trackName.view());
  EXPECT_EQ(file, dir.read("cfg.dat"));
}

TEST(EventConfigReader, EveryTruncationStopsTheReaderWithoutAnswer) {
  Bytes file = fmt::encode(GameDir::sampleEvent());
  for (std::size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    TempDir dir;
    dir.write("cfg.dat", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
    TestHost t;
    EXPECT_FALSE(readEvent(t));
  }
}

TEST(ScrambleOffset, KnownAnswersAndEmptyBlock) {
  EXPECT_EQ(0x2A, scrambleOffset);

  Bytes stored = {0x6B, 0x2A, 0x00, 0x29};
  applyScrambleOffset(stored);
  EXPECT_EQ((Bytes{0x41, 0x00, 0xD6, 0xFF}), stored);  // 'A' back from 0x6B; modulo 256 below 0

  Bytes untouched = {1, 2, 3};
  applyScrambleOffset(std::span(untouched).first(0));
  EXPECT_EQ((Bytes{1, 2, 3}), untouched);

  // The Race Directors' encoder stores plain 'A' as 0x6B, right behind the track name.
  fmt::EventConfig e = GameDir::sampleEvent();
  e.trackText = {'A'};
  Bytes file = fmt::encode(e);
  EXPECT_EQ(0x6B, file.at(fmt::headerFixedSize + e.trackName.size()));
}

TEST(EventConfigFormat, DecodeKeepsEverythingAsStored) {
  fmt::EventConfig e = GameDir::sampleEvent();
  e.trackName = "MiXeD";
  e.mandated[1] = {0xFFFF, 0x1234, 0, 1, 2, 3, 4, 5};
  e.raceSettings = someSettings();
  Bytes file = fmt::encode(e);
  file.insert(file.end(), 77, 0x01);

  auto d = fmt::decode(file);
  ASSERT_TRUE(d);
  EXPECT_EQ("MiXeD", d->trackName);
  EXPECT_EQ(e.carCount, d->carCount);
  EXPECT_EQ(e.trackText, d->trackText);
  EXPECT_EQ(e.mandated, d->mandated);
  EXPECT_EQ(e.raceSettings.bytes, d->raceSettings.bytes);

  auto header = fmt::parseHeader(file);
  ASSERT_TRUE(header);
  EXPECT_EQ(file.size() - 77, fmt::completeLength(*header));
}

TEST(EventConfigFormat, DecodeGivesNothingForEveryTruncation) {
  for (std::int16_t carCount : {std::int16_t{3}, std::int16_t{0}, std::int16_t{-1}}) {
    fmt::EventConfig e = GameDir::sampleEvent();
    e.carCount = carCount;
    if (carCount <= 0) e.mandated.clear();
    Bytes file = fmt::encode(e);
    ASSERT_TRUE(fmt::decode(file));
    for (std::size_t length = 0; length < file.size(); ++length) {
      Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_FALSE(fmt::decode(cut)) << "carCount " << carCount << ", " << length << " bytes";
    }
  }
}

}  // namespace
}  // namespace gridlog::testing
