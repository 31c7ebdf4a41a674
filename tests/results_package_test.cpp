// The results package format: the bytes the Race Directors receive, and the reader their tool
// uses, tried on every truncation of a valid package.
#include "format/results_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace gridlog::testing {
namespace {

using package_format::Head;
using package_format::Package;
using package_format::Trailer;

// The text's characters go in as they stand, with no terminating zero and no length, so sizes
// computed from the result count exactly what was typed.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Several tests spell out the encoded form of these values or index past it, so a change here must
// be carried into them. The four-letter track name makes the encoded head 9 + 4 = 13 bytes, which
// is why R is found at offsets 13 to 16.
Head exampleHead() {
  Head head;
  head.raceNumber = 7;
  head.divisionKey = 'g';
  head.sessionKind = 1;
  head.carCount = 30;
  head.initials = {'a', 'b', 'c'};
  head.trackName = "OVAL";
  return head;
}

Package examplePackage() {
  Package p;
  p.head = exampleHead();
  p.results = bytesOf("POS DRIVER  LAPS\r\n  1 abc      100\r\n");
  // The product wraps at 256, so b = 52 gives 260 - 256 = 4. The copy thus holds varied bytes,
  // small and large, for the scrambling to work on.
  for (int b = 0; b < 120; ++b) p.raceCfg.push_back(static_cast<std::uint8_t>(b * 5));
  p.trailer.verifyFlag = 1;
  // The malformed-trailer cases count back from the end of the package and rely on this text being
  // eight bytes long.
  p.trailer.firstText = bytesOf("driver 0");
  p.trailer.byteAt28 = 0x9C;
  return p;
}

struct HeadCase {
  Bytes expected;
  Head head;
};

TEST(ResultsPackageFormat, HeadBytes) {
  // The car count takes two bytes, low byte first: 30 is 1E 00, and -1 is FF FF. The byte after
  // the three initials is the track name's length, so an empty name ends the head with 00, and a
  // zero initial is still written.
  const HeadCase cases[] = {
      {{0x07, 0x67, 0x01, 0x1E, 0x00, 0x61, 0x62, 0x63, 0x04, 0x4F, 0x56, 0x41, 0x4C}, exampleHead()},
      {{0x01, 0x4C, 0x00, 0xFF, 0xFF, 0x61, 0x62, 0x00, 0x00}, {1, 'L', 0, -1, {'a', 'b', 0}, ""}},
      {{0x20, 0x47, 0x00, 0x28, 0x00, 0x78, 0x79, 0x7A, 0x0E, 'A', 'B', 'C',
        'D',  'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L',  'M', 'N'},
       {32, 'G', 0, 40, {'x', 'y', 'z'}, "ABCDEFGHIJKLMN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head.trackName);
    EXPECT_EQ(c.expected, package_format::encodeHead(c.head));
  }
}

struct TrailerCase {
  Bytes expected;
  Trailer trailer;
};

TEST(ResultsPackageFormat, TrailerBytes) {
  const TrailerCase cases[] = {
      {{0x00, 0x64, 0x00, 0x00, 0x00}, {}},
      {{0x01, 0x64, 0x00, 0x03, 'a', 'b', 'c', 0x9C}, {1, bytesOf("abc"), 0x9C}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, package_format::encodeTrailer(c.trailer));

  // A text of 40 gives 5 + 40 = 45 bytes: flag, two mark bytes and length before it, one byte
  // after it. The length therefore sits at index 3 whatever the text is.
  Bytes forty(40, 'x');
  Bytes encoded = package_format::encodeTrailer({0, forty, 7});
  ASSERT_EQ(45u, encoded.size());
  EXPECT_EQ(40, encoded[3]);
  EXPECT_EQ(7, encoded.back());
}

TEST(ResultsPackageFormat, CopiesAreScrambledAndTheRestIsPlain) {
  Package p;
  p.head = exampleHead();
  p.results = bytesOf("A");
  // Scrambling subtracts 42 from each byte modulo 256. These values straddle the wrap: 0x2A
  // becomes 00, 0x29 becomes FF, and 00 becomes D6.
  p.raceCfg = {0x41, 0x00, 0x29, 0x2A};
  p.trailer = {0, bytesOf("txt"), 0x41};
  Bytes expected = {0x07, 0x67, 0x01, 0x1E, 0x00, 0x61, 0x62, 0x63, 0x04, 0x4F, 0x56, 0x41, 0x4C,  // head
                    0x01, 0x00, 0x00, 0x00,                                                        // R
                    0x17,                                                                          // results
                    0x17, 0xD6, 0xFF, 0x00,                                                        // race CFG
                    0x00, 0x64, 0x00, 0x03, 't',  'x',  't',  0x41};                               // trailer
  EXPECT_EQ(expected, package_format::encode(p));
}

TEST(ResultsPackageFormat, LengthIsEighteenPlusTrackResultsRaceCfgAndText) {
  Package p = examplePackage();
  Bytes bytes = package_format::encode(p);
  // The 18 fixed bytes are 9 of the head including the name's length, 4 of R, and 5 of the
  // trailer.
  EXPECT_EQ(18 + p.head.trackName.size() + p.results.size() + p.raceCfg.size() + p.trailer.firstText.size(),
            bytes.size());
  p.results.clear();
  p.trailer.firstText.clear();
  bytes = package_format::encode(p);
  EXPECT_EQ(18 + 4 + 0 + 120 + 0u, bytes.size());
  EXPECT_EQ((Bytes{0, 0, 0, 0}), Bytes(bytes.begin() + 13, bytes.begin() + 17));
  // With no results the race CFG copy follows R directly.
  EXPECT_EQ(static_cast<std::uint8_t>(p.raceCfg[0] - 42), bytes[17]);
}

// Fields are compared one by one with EXPECT, so a failure names the field and the remaining ones
// are still checked.
void expectSamePackage(const Package& expected, const Package& got) {
  EXPECT_EQ(expected.head.raceNumber, got.head.raceNumber);
  EXPECT_EQ(expected.head.divisionKey, got.head.divisionKey);
  EXPECT_EQ(expected.head.sessionKind, got.head.sessionKind);
  EXPECT_EQ(expected.head.carCount, got.head.carCount);
  EXPECT_EQ(expected.head.initials, got.head.initials);
  EXPECT_EQ(expected.head.trackName, got.head.trackName);
  EXPECT_EQ(expected.results, got.results);
  EXPECT_EQ(expected.raceCfg, got.raceCfg);
  EXPECT_EQ(expected.trailer.verifyFlag, got.trailer.verifyFlag);
  EXPECT_EQ(expected.trailer.firstText, got.trailer.firstText);
  EXPECT_EQ(expected.trailer.byteAt28, got.trailer.byteAt28);
}

TEST(ResultsPackageFormat, DecodeGivesBackThePlainCopies) {
  Package p = examplePackage();
  auto decoded = package_format::decode(package_format::encode(p), p.raceCfg.size());
  ASSERT_TRUE(decoded);
  expectSamePackage(p, *decoded);
}

TEST(ResultsPackageFormat, EveryTruncationDecodesToNothing) {
  Package p = examplePackage();
  Bytes whole = package_format::encode(p);
  // Here 13 is the head's 9 fixed bytes plus the 4 of R, with the track name added separately. For
  // the example the results end at 13 + 4 + 36 = 53.
  const std::size_t resultsEnd = 13 + p.head.trackName.size() + p.results.size();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(package_format::decode(cut, p.raceCfg.size()));
    EXPECT_FALSE(package_format::decode(cut, 0));
    // The opening needs nothing after the results, so it can be read from 53 bytes on although the
    // full decode still fails.
    EXPECT_EQ(size >= resultsEnd, package_format::decodeOpening(cut).has_value());
    auto lengths = package_format::possibleRaceCfgLengths(cut);
    // A cut package may not offer the real length 120, because the trailer that would follow it no
    // longer reaches its end.
    EXPECT_EQ(lengths.end(), std::find(lengths.begin(), lengths.end(), p.raceCfg.size()));
  }
}

struct DamageCase {
  const char* damage;
  std::function<void(Bytes&)> apply;
};

TEST(ResultsPackageFormat, AMalformedTrailerDecodesToNothing) {
  // Each case spoils one thing in a valid package. A text length of 9 takes in the last byte and
  // leaves none for byte 28, while 7 leaves one byte over. The last case sets R's highest byte,
  // making 36 into 16,777,252.
  const DamageCase cases[] = {
      {"flag 2", [](Bytes& b) { b[b.size() - 13] = 2; }},
      {"mark 101", [](Bytes& b) { b[b.size() - 12] = 101; }},
      {"text length one too many", [](Bytes& b) { b[b.size() - 10] = 9; }},
      {"text length one too few", [](Bytes& b) { b[b.size() - 10] = 7; }},
      {"a byte after the trailer", [](Bytes& b) { b.push_back(0); }},
      {"R beyond the end", [](Bytes& b) { b[13 + 3] = 0x01; }},
  };
  Package p = examplePackage();  // trailer: flag, 64 00, 8, "driver 0", byte 28 = 13 bytes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    Bytes bytes = package_format::encode(p);
    c.apply(bytes);
    EXPECT_FALSE(package_format::decode(bytes, p.raceCfg.size()));
  }
}

struct CfgLengthsCase {
  // The whole list is compared, so the lengths must come in ascending order and without extras.
  std::vector<std::size_t> expected;
  const char* package;
  std::function<Package()> make;
};

// C is not stored: the Race Directors' tool lists the splits that leave a well-formed trailer.
TEST(ResultsPackageFormat, PossibleRaceCfgLengths) {
  const CfgLengthsCase cases[] = {
      {{120}, "the example", [] { return examplePackage(); }},
      {{0},
       "no results, no race CFG, no text",
       [] {
         Package p;
         p.head = exampleHead();
         return p;
       }},
      {{65000},
       "the longest race CFG copy the game has, with the longest text a trailer holds",
       [] {
         Package p = examplePackage();
         p.raceCfg.assign(65000, 0x2A);  // scrambled, every byte reads 00
         p.trailer.firstText.assign(255, 'x');
         return p;
       }},
      {{115, 120},
       "race CFG ending in what reads as a trailer start",
       [] {
         Package p = examplePackage();
         p.trailer = {};  // 00 64 00 00 00
         // Scrambled, the last five bytes read 00 64 00 05 xx: a trailer whose five text bytes
         // are xx and the real trailer's first four, with the real byte 28 as its own.
         const Bytes tail = {0x2A, 0x8E, 0x2A, 0x2F, 0x99};
         // Overwriting the last five bytes keeps the copy at 120, so the false trailer starts at
         // 120 - 5 = 115. Its 4 + 5 + 1 = 10 bytes are exactly these five and the real trailer's
         // five, which is why both splits fit.
         std::copy(tail.begin(), tail.end(), p.raceCfg.end() - 5);
         return p;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    Package p = c.make();
    Bytes bytes = package_format::encode(p);
    EXPECT_EQ(c.expected, package_format::possibleRaceCfgLengths(bytes));
    // The caller supplies the race CFG length, so even the package with two possible splits comes
    // back unchanged when given the real one.
    auto decoded = package_format::decode(bytes, p.raceCfg.size());
    ASSERT_TRUE(decoded);
    expectSamePackage(p, *decoded);
  }
}

}  // namespace
}  // namespace gridlog::testing
