// The journal's format: what a run writes before each change, read back as the next start
// reads it, on every truncation (a run that died while writing) and on damaged bytes.
#include "format/journal_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "util/crc32.h"

namespace gridlog::testing {
namespace {

using namespace journal_format;

Header exampleHeader() {
  Header h;
  h.tracksDir = "TRACKS";
  h.carsDir = "/home/abc/nascar2/CARS";
  h.cfgName = "RACE.CFG";
  h.device = 0x801;
  h.inode = 0x123456789Aull;
  h.path = "/home/abc/nascar2";
  h.inodesKept = true;
  return h;
}

std::vector<Record> exampleRecords() {
  Car car0{"CARS\\gn01.car", "CARS/GN01.CAR", {}, {77, "", 0, 0, 0}, {}};
  for (std::size_t i = 0; i < car0.setupValues.size(); ++i) car0.setupValues[i] = static_cast<std::uint8_t>(i * 7);
  car0.mandated.fill(0x11);
  Car car1{"/home/abc/nascar2/CARS\\gn02.car",
           "/home/abc/nascar2/CARS/gn02.car",
           {},
           {78, "../shared/gn02.car", 99, 0, 0},
           {}};
  car1.setupValues.fill(0xFF);
  return {
      ReplacedFile{"tracks\\oval\\oval.txt", "TRACKS/OVAL/OVAL.TXT", true, "TRACKS/OVAL/OVAL.bak", false,
                   "TRACKS/OVAL/OVAL.TXT.new", FileId{5, "", 0, 0, 0}, Content{31, 0xDEADBEEF}, ""},
      CopyMade{"TRACKS/OVAL/OVAL.TXT", 6, Content{12, 0x01020304}, 0},
      ReplacedFile{"RACE.CFG", "RACE.CFG", false, "race.bak", true, "RACE.CFG.new", FileId{}, Content{}, "race.old"},
      car0,
      car1,
      Launch{4242, 0x1234567890ull},
      Package{"abcr07g5.res", "abcr07g5.res", "abcr07g5.res.new"},
      PackageDone{"abcr07g5.res"},
  };
}

// The journal as a run writes it: the opening, then one append per phase (the track text, its
// copy, the race CFG file, the field's cars, the launch, the package, its completion).
const std::vector<std::size_t> appendSizes = {1, 1, 1, 2, 1, 1, 1};

Bytes exampleJournal() {
  Bytes bytes = encodeOpening(exampleHeader());
  auto records = exampleRecords();
  std::uint32_t serial = 1;
  std::size_t at = 0;
  for (std::size_t n : appendSizes) {
    std::vector<Record> part(records.begin() + static_cast<std::ptrdiff_t>(at),
                             records.begin() + static_cast<std::ptrdiff_t>(at + n));
    Bytes frames = encodeAppend(part, serial);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    serial += static_cast<std::uint32_t>(n);
    at += n;
  }
  return bytes;
}

// Where each append ends in exampleJournal(), the opening first.
std::vector<std::size_t> appendEnds() {
  std::vector<std::size_t> ends = {encodeOpening(exampleHeader()).size()};
  auto records = exampleRecords();
  std::size_t at = 0;
  for (std::size_t n : appendSizes) {
    std::size_t size = 0;
    for (std::size_t i = at; i < at + n; ++i) size += 2 * encodeFrame(records[i], 0).size();
    ends.push_back(ends.back() + size);
    at += n;
  }
  return ends;
}

TEST(Crc32, KnownAnswer) {
  const std::string text = "123456789";
  EXPECT_EQ(0xCBF43926u, crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  EXPECT_EQ(0u, crc32({}));
}

TEST(JournalFormat, OpeningBytes) {
  Header h;
  h.tracksDir = "T";
  h.carsDir = "C";
  h.cfgName = "r.c";
  h.device = 0x0102;
  h.inode = 0x03;
  h.path = "/g";
  h.inodesKept = true;
  Bytes frame = {0xA7, 'G', 'J', 'F', 0, 0,   0, 0,  // mark, serial 0
                 1,    32,  0,   0,   0,             // header frame, 32 bytes
                 1,    0,   'T', 1,   0, 'C', 3, 0, 'r', '.', 'c', 2, 1, 0,   0,   0,
                 0,    0,   0,   3,   0, 0,   0, 0, 0,   0,   0,   2, 0, '/', 'g', 1};
  appendLe32(frame, crc32(frame));
  Bytes expected = {'G', 'R', 'I', 'D', 'L', 'O', 'G', 'J', 2, 0};  // magic, version 2
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.insert(expected.end(), frame.begin(), frame.end());  // written twice
  EXPECT_EQ(expected, encodeOpening(h));
}

// The bytes a POSIX run writes: the high halves of Windows' 128-bit file ids, 0 here, add
// nothing to them (pinned by the example journal's length and CRC-32).
TEST(JournalFormat, APosixJournalsBytesStayAsTheyWere) {
  const Bytes bytes = exampleJournal();
  EXPECT_EQ(bytes.size(), 1680U);
  EXPECT_EQ(crc32(bytes), 3365373149U);
}

// Windows' 128-bit file ids: their high halves come back as written, in a tail of the payload
// that only an id with a high half adds (8 bytes per id).
TEST(JournalFormat, WindowsWideFileIdsComeBackAsWritten) {
  Header header = exampleHeader();
  const std::size_t openingWithout = encodeOpening(header).size();
  header.inodeHigh = 0xA1A2A3A4A5A6A7A8ull;
  const Bytes opening = encodeOpening(header);
  EXPECT_EQ(opening.size(), openingWithout + 2 * 8);  // the header frame is written twice
  Car car{"CARS\\gn01.car", "CARS/GN01.CAR", {}, {77, "", 0, 0xB1ull << 56U, 0}, {}};
  ReplacedFile file{
      "RACE.CFG",    "RACE.CFG", true, "race.bak", false, "RACE.CFG.new", FileId{5, "C:/league/RACE.CFG", 6, 0, 0xC1},
      Content{3, 4}, ""};
  CopyMade copy{"RACE.CFG", 7, Content{1, 2}, 0xD1};
  const std::vector<Record> records = {file, copy, car};
  Bytes bytes = opening;
  const Bytes frames = encodeAppend(records, 1);
  bytes.insert(bytes.end(), frames.begin(), frames.end());
  auto decoded = decode(bytes);
  ASSERT_TRUE(std::holds_alternative<Journal>(decoded));
  const auto& journal = std::get<Journal>(decoded);
  EXPECT_EQ(journal.header, header);
  EXPECT_EQ(journal.records, records);
  // Each record's frame grows by its tail only.
  Car narrowCar = car;
  narrowCar.car.inodeHigh = 0;
  ReplacedFile narrowFile = file;
  narrowFile.original.targetInodeHigh = 0;
  CopyMade narrowCopy = copy;
  narrowCopy.inodeHigh = 0;
  EXPECT_EQ(encodeFrame(car, 0).size(), encodeFrame(narrowCar, 0).size() + 16);
  EXPECT_EQ(encodeFrame(file, 0).size(), encodeFrame(narrowFile, 0).size() + 16);
  EXPECT_EQ(encodeFrame(copy, 0).size(), encodeFrame(narrowCopy, 0).size() + 8);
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
// records of the appends before it, and every record whose first copy it passed: never an
// unreadable journal, never a record of a whole append dropped.
TEST(JournalFormat, EveryTruncationKeepsTheWholeAppendsBeforeIt) {
  const Bytes whole = exampleJournal();
  const auto records = exampleRecords();
  const auto ends = appendEnds();
  ASSERT_EQ(whole.size(), ends.back());
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    auto decoded = decode(ByteSpan(whole).first(cut));
    ASSERT_TRUE(std::holds_alternative<Journal>(decoded)) << std::get<Unreadable>(decoded).reason;
    const Journal& j = std::get<Journal>(decoded);
    std::size_t wholeAppends = 0;
    while (wholeAppends < ends.size() && ends[wholeAppends] <= cut) ++wholeAppends;
    std::size_t wholeRecords = 0;
    for (std::size_t a = 0; a + 1 < wholeAppends; ++a) wholeRecords += appendSizes[a];
    if (wholeAppends == 0) {
      EXPECT_TRUE(j.records.empty());
      continue;
    }
    EXPECT_TRUE(j.header.has_value());
    // The records of the whole appends come back as written, and nothing but records.
    ASSERT_GE(j.records.size(), wholeRecords);
    EXPECT_EQ(std::vector<Record>(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(j.records.size())),
              j.records);
    EXPECT_EQ(cut != ends[wholeAppends - 1], j.droppedLast || j.records.size() > wholeRecords);
  }
}

// One damaged bit anywhere past the version: each frame's twin stands in for it, so every
// record comes back. In the magic or the version the journal is refused, never misread.
TEST(JournalFormat, EverySingleBitFlipLosesNoRecord) {
  const Bytes whole = exampleJournal();
  const auto records = exampleRecords();
  long refused = 0;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = whole;
      flipped[at] ^= static_cast<std::uint8_t>(1u << bit);
      auto decoded = decode(flipped);
      if (at < 10) {
        EXPECT_TRUE(std::holds_alternative<Unreadable>(decoded)) << "byte " << at << " bit " << bit;
        ++refused;
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<Journal>(decoded))
          << "byte " << at << " bit " << bit << ": " << std::get<Unreadable>(decoded).reason;
      const Journal& j = std::get<Journal>(decoded);
      EXPECT_EQ(exampleHeader(), j.header) << "byte " << at << " bit " << bit;
      EXPECT_EQ(records, j.records) << "byte " << at << " bit " << bit;
    }
  }
  EXPECT_EQ(80, refused);
}

Bytes frameOf(const Record& r, std::uint32_t serial) { return encodeFrame(r, serial); }

// Damage that neither a cut nor one bad copy explains: the journal is refused, with the reason
// the message shows.
TEST(JournalFormat, DamagedJournalsAreRefused) {
  const Bytes whole = exampleJournal();
  const auto records = exampleRecords();
  const std::size_t firstAppend = encodeOpening(exampleHeader()).size();
  const std::size_t frameSize = frameOf(records[0], 1).size();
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
      {"its version 3 is not known", "a later version", [](Bytes& b) { b[8] = 3; }},
      {"a record of it is damaged in both its copies", "both copies of a middle record flipped",
       [&](Bytes& b) {
         b[firstAppend + 20] ^= 0x01;
         b[firstAppend + frameSize + 20] ^= 0x01;
       }},
      {"a record of it is damaged in both its copies", "both copies of the header flipped",
       [&](Bytes& b) {
         b[12] ^= 0x01;
         b[12 + (firstAppend - 10) / 2] ^= 0x01;
       }},
      {"it does not begin with its header", "a record first",
       [&](Bytes& b) {
         b = encodeOpening(exampleHeader());
         b.resize(10);
         Bytes car = frameOf(records[3], 0);
         b.insert(b.end(), car.begin(), car.end());
       }},
      {"a record of it is damaged", "a flag that is neither 0 nor 1, checksum and all",
       [&](Bytes& b) {
         b = encodeOpening(exampleHeader());
         Bytes p = frameOf(ReplacedFile{"n", "n", true, "b", false, "t", {}, {}, ""}, 1);
         p[13 + 3 + 3] = 2;  // originalExisted, past the frame's prefix and two names
         p.resize(p.size() - 4);
         appendLe32(p, crc32(p));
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

// The previous release's journals are still read: one copy of each frame, a torn last frame
// dropped, damage elsewhere refused.
TEST(JournalFormat, PreviousReleasesJournalsAreRead) {
  Header h{"TRACKS", "CARS", "race.cfg", 0, 0, "", false};
  std::vector<Record> records = {
      ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", true, "race.cfg.new", {}, {}, "race.old"},
      Car{"CARS\\car0.car", "CARS/car0.car", {1, 2, 3}, {}, {}},
      Launch{7, 8},
  };
  Bytes bytes = v1::encodeOpening(h);
  for (const auto& r : records) {
    Bytes f = v1::encodeRecord(r);
    bytes.insert(bytes.end(), f.begin(), f.end());
  }
  EXPECT_EQ(1, bytes[8]);
  auto decoded = decode(bytes);
  ASSERT_TRUE(std::holds_alternative<Journal>(decoded)) << std::get<Unreadable>(decoded).reason;
  EXPECT_EQ(previousVersion, std::get<Journal>(decoded).version);
  EXPECT_EQ(h, std::get<Journal>(decoded).header);
  EXPECT_EQ(records, std::get<Journal>(decoded).records);

  Bytes torn(bytes.begin(), bytes.end() - 3);
  decoded = decode(torn);
  ASSERT_TRUE(std::holds_alternative<Journal>(decoded));
  EXPECT_EQ(2u, std::get<Journal>(decoded).records.size());
  EXPECT_TRUE(std::get<Journal>(decoded).droppedLast);

  Bytes damaged = bytes;
  damaged[v1::encodeOpening(h).size() + 7] ^= 0x20;
  decoded = decode(damaged);
  ASSERT_TRUE(std::holds_alternative<Unreadable>(decoded));
  EXPECT_EQ("a record before its last one fails its checksum", std::get<Unreadable>(decoded).reason);
}

TEST(JournalFormat, AnEmptyJournalHoldsNothingToUndo) {
  auto decoded = decode({});
  ASSERT_TRUE(std::holds_alternative<Journal>(decoded));
  EXPECT_FALSE(std::get<Journal>(decoded).header.has_value());
  EXPECT_TRUE(std::get<Journal>(decoded).records.empty());
}

// The largest journal a run writes is within the limit above which a journal is refused unread.
TEST(JournalFormat, ARunsLargestJournalIsWithinTheLimit) {
  // Settings of 65 characters, names a little longer as the host resolves them, a game
  // directory and link texts as long as the host's paths.
  Header h = exampleHeader();
  const std::string setting(65, 's');
  const std::string longPath(120, 'p');
  const std::string hostPath(4095, 'h');
  h.tracksDir = h.carsDir = h.cfgName = setting;
  h.path = hostPath;
  Bytes bytes = encodeOpening(h);
  std::vector<Record> records;
  for (int i = 0; i < 2; ++i) {
    records.emplace_back(ReplacedFile{longPath, longPath, true, longPath, true, longPath, FileId{1, hostPath, 2, 3, 4},
                                      Content{}, longPath});
    records.emplace_back(CopyMade{longPath, 3, Content{}, 5});
  }
  for (int i = 0; i < 40; ++i) records.emplace_back(Car{longPath, longPath, {}, FileId{1, hostPath, 2, 3, 4}, {}});
  records.emplace_back(Launch{});
  records.emplace_back(Package{longPath, longPath, longPath});
  records.emplace_back(PackageDone{longPath});
  Bytes frames = encodeAppend(records, 1);
  bytes.insert(bytes.end(), frames.begin(), frames.end());
  EXPECT_LE(bytes.size(), maxJournalSize);
  EXPECT_TRUE(std::holds_alternative<Journal>(decode(bytes)));
}

}  // namespace
}  // namespace gridlog::testing
