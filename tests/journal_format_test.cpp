// The journal's format: what a run writes before each change, read back as the next start
// reads it, on every truncation (a run that died while writing) and on damaged bytes.
#include "format/journal_format.h"

#include <gtest/gtest.h>

#include <string>

#include "util/crc32.h"

namespace gridlog::testing {
namespace {

using namespace journal_format;

Header exampleHeader() { return {"TRACKS", "/home/abc/nascar2/CARS", "RACE.CFG"}; }

std::vector<Record> exampleRecords() {
  Car car0{"CARS\\gn01.car", "CARS/GN01.CAR", {}};
  for (std::size_t i = 0; i < car0.setupValues.size(); ++i) car0.setupValues[i] = static_cast<std::uint8_t>(i * 7);
  Car car1{"/home/abc/nascar2/CARS\\gn02.car", "/home/abc/nascar2/CARS/gn02.car", {}};
  car1.setupValues.fill(0xFF);
  return {
      ReplacedFile{"tracks\\oval\\oval.txt", "TRACKS/OVAL/OVAL.TXT", true, "TRACKS/OVAL/OVAL.bak", false,
                   "TRACKS/OVAL/OVAL.TXT.new", ""},
      ReplacedFile{"RACE.CFG", "RACE.CFG", false, "race.bak", true, "RACE.CFG.new", "race.old"},
      car0,
      car1,
      Launch{4242, 0x1234567890ull},
      Package{"abcr07g5.res", "abcr07g5.res", "abcr07g5.res.new"},
      PackageDone{"abcr07g5.res"},
  };
}

Bytes exampleJournal() {
  Bytes bytes = encodeOpening(exampleHeader());
  for (const auto& r : exampleRecords()) {
    Bytes frame = encodeRecord(r);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  return bytes;
}

TEST(Crc32, KnownAnswer) {
  const std::string text = "123456789";
  EXPECT_EQ(0xCBF43926u, crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  EXPECT_EQ(0u, crc32({}));
}

TEST(JournalFormat, OpeningBytes) {
  Bytes expected = {'G', 'R', 'I', 'D', 'L', 'O', 'G', 'J', 1,   0,  // magic, version 1
                    1,   11,  0,   0,   0,                           // header frame, 11 bytes
                    1,   0,   'T', 1,   0,   'C', 3,   0,   'r', '.', 'c'};
  std::uint32_t crc = crc32(ByteSpan(expected).subspan(10));
  appendLe32(expected, crc);
  EXPECT_EQ(expected, encodeOpening({"T", "C", "r.c"}));
}

TEST(JournalFormat, RecordsComeBackAsWritten) {
  auto decoded = decode(exampleJournal());
  ASSERT_TRUE(std::holds_alternative<Journal>(decoded)) << std::get<Unreadable>(decoded).reason;
  const Journal& j = std::get<Journal>(decoded);
  ASSERT_TRUE(j.header.has_value());
  EXPECT_EQ(exampleHeader(), *j.header);
  EXPECT_EQ(exampleRecords(), j.records);
  EXPECT_FALSE(j.droppedLast);
}

// A run that dies while it writes leaves the journal cut anywhere. Every cut yields the
// records written whole before it, never an unreadable journal; a cut inside a frame drops
// that frame, and a cut inside the opening leaves nothing to undo.
TEST(JournalFormat, EveryTruncationKeepsTheWholeRecordsBeforeIt) {
  const Bytes whole = exampleJournal();
  const auto records = exampleRecords();
  std::vector<std::size_t> frameEnds = {encodeOpening(exampleHeader()).size()};
  for (const auto& r : records) frameEnds.push_back(frameEnds.back() + encodeRecord(r).size());

  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    auto decoded = decode(ByteSpan(whole).first(cut));
    ASSERT_TRUE(std::holds_alternative<Journal>(decoded)) << std::get<Unreadable>(decoded).reason;
    const Journal& j = std::get<Journal>(decoded);
    std::size_t wholeFrames = 0;
    while (wholeFrames < frameEnds.size() && frameEnds[wholeFrames] <= cut) ++wholeFrames;
    EXPECT_EQ(wholeFrames > 0, j.header.has_value());
    std::size_t wholeRecords = wholeFrames == 0 ? 0 : wholeFrames - 1;
    EXPECT_EQ(std::vector<Record>(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(wholeRecords)),
              j.records);
    bool atFrameEnd = cut == frameEnds[wholeFrames == 0 ? 0 : wholeFrames - 1];
    EXPECT_EQ(cut > 10 && !atFrameEnd, j.droppedLast);
  }
}

// Damage that a cut cannot explain: the journal is refused, with the reason the message shows.
TEST(JournalFormat, DamagedJournalsAreRefused) {
  const Bytes whole = exampleJournal();
  const std::size_t secondFrame = encodeOpening(exampleHeader()).size() + encodeRecord(exampleRecords()[0]).size();
  struct Case {
    std::string reason;
    std::string name;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"it is not a journal of GRIDLOG", "another magic", [](Bytes& b) { b[0] = 'X'; }},
      {"it is not a journal of GRIDLOG", "a magic cut and wrong",
       [](Bytes& b) {
         b = {'G', 'R', 'X'};
       }},
      {"its version 2 is not known", "a later version", [](Bytes& b) { b[8] = 2; }},
      {"a record before its last one fails its checksum", "a flipped byte in the middle",
       [&](Bytes& b) { b[secondFrame + 9] ^= 0x01; }},
      {"a record of it is damaged", "an unknown kind in the middle", [&](Bytes& b) { b[secondFrame] = 99; }},
      {"a record of it is damaged", "a length beyond any record", [&](Bytes& b) { b[secondFrame + 4] = 0x7F; }},
      {"it does not begin with its header", "a record first",
       [](Bytes& b) {
         b = encodeOpening({});
         b.resize(10);
         Bytes car = encodeRecord(Car{"CARS\\x.car", "CARS/x.car", {}});
         b.insert(b.end(), car.begin(), car.end());
       }},
      {"a record of it is damaged", "a flag that is neither 0 nor 1",
       [](Bytes& b) {
         b = encodeOpening(exampleHeader());
         Bytes p = encodeRecord(ReplacedFile{"n", "n", true, "b", false, "t", ""});
         p[p.size() - 8] = 2;
         std::uint32_t crc = crc32(ByteSpan(p).first(p.size() - 4));
         p.resize(p.size() - 4);
         appendLe32(p, crc);
         b.insert(b.end(), p.begin(), p.end());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = whole;
    c.damage(bytes);
    auto decoded = decode(bytes);
    ASSERT_TRUE(std::holds_alternative<Unreadable>(decoded));
    EXPECT_EQ(c.reason, std::get<Unreadable>(decoded).reason);
  }
}

TEST(JournalFormat, ALastRecordFailingItsChecksumIsDropped) {
  Bytes bytes = exampleJournal();
  bytes[bytes.size() - 6] ^= 0x40;
  auto decoded = decode(bytes);
  ASSERT_TRUE(std::holds_alternative<Journal>(decoded));
  const auto& j = std::get<Journal>(decoded);
  EXPECT_TRUE(j.droppedLast);
  auto records = exampleRecords();
  records.pop_back();
  EXPECT_EQ(records, j.records);
}

TEST(JournalFormat, AnEmptyJournalHoldsNothingToUndo) {
  auto decoded = decode({});
  ASSERT_TRUE(std::holds_alternative<Journal>(decoded));
  EXPECT_FALSE(std::get<Journal>(decoded).header.has_value());
  EXPECT_TRUE(std::get<Journal>(decoded).records.empty());
}

}  // namespace
}  // namespace gridlog::testing
