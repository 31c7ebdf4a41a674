// The file layer where only POSIX has the case: a directory holding names that differ only in
// case (the lookup's exact match and byte order decide), names in bytes that fold only A to Z,
// a drive prefix that is no drive, and the permission bits that make the DOS read-only
// attribute. The promises both hosts keep are in files_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/files.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A game directory as a driver's install might have it: names in every case, and three
// race CFG files that differ only in case (possible on the host, never on DOS).
void layOutMixedCaseTree(const TempDir& dir) {
  dir.write("RACE.CFG", std::string("upper"));
  dir.write("Race.cfg", std::string("mixed"));
  dir.write("race.CFG", std::string("lower"));
  dir.write("TRACKS/OVAL/OVAL.TXT", std::string("text"));
  dir.write("Cars/GN.lst", std::string("list"));
  dir.makeDir("cars");
}

TEST(FilesPosix, AnExactMatchWinsOverNamesThatDifferOnlyInCase) {
  TempDir dir;
  layOutMixedCaseTree(dir);
  struct Case {
    std::string expected;
    std::string dosName;
  };
  const Case cases[] = {
      {"Race.cfg", "Race.cfg"},  // an exact match wins over the others
      {"race.CFG", "race.CFG"},
      {"RACE.CFG", "race.cfg"},  // otherwise the first in byte order: "RACE.CFG" < "Race.cfg" < "race.CFG"
      {"RACE.CFG", "rAcE.CfG"},
      {"TRACKS/OVAL/OVAL.TXT", "tracks\\oval\\oval.txt"},
      {"TRACKS/OVAL/OVAL.TXT", "tracks/oval/oval.txt"},  // both separators
      {"TRACKS/OVAL/OVAL.TXT", "Tracks\\OVAL/Oval.Txt"},
      {"cars/GN.LST", "cars\\GN.LST"},                     // exact "cars" wins: it is empty, so the name is new there
      {"Cars/GN.lst", "CARS\\gn.lst"},                     // "Cars" comes before "cars" in byte order
      {"TRACKS/OVAL/oval.bak", "tracks\\oval\\oval.bak"},  // a new file keeps the case it was given
      {"TRACKS/NewTrack/NewTrack.TXT", "tracks\\NewTrack\\NewTrack.TXT"},
      {"TRACKS/../RACE.CFG", "tracks\\..\\race.cfg"},  // ".." keeps its meaning
      {"./TRACKS", ".\\tracks"},
      {"C:/race.cfg", "C:\\race.cfg"},  // a drive is not mapped: no such directory on the host
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, files::resolveDosPath(c.dosName, FreshListings())) << c.dosName;
}

TEST(FilesPosix, FoldingIsAsciiOnly) {
  TempDir dir;
  dir.write("\xC3\x89TE.TXT", std::string("e acute"));  // "ÉTE.TXT" in UTF-8
  // "é" is not the lower case of "É" for a DOS name: only A to Z fold.
  EXPECT_EQ("\xC3\xA9te.txt", files::resolveDosPath("\xC3\xA9te.txt", FreshListings()));
  EXPECT_EQ("\xC3\x89TE.TXT", files::resolveDosPath("\xC3\x89te.txt", FreshListings()));
}

TEST(FilesPosix, AFileWithoutWriteBitsIsReadOnlyAlsoForRoot) {
  struct Case {
    bool opensForWriting;
    ::mode_t mode;
  };
  const Case cases[] = {
      {true, 0644}, {true, 0600}, {false, 0444}, {false, 0555}, {false, 0400},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("CAR0.CAR", std::string("setup"));
    ASSERT_EQ(0, ::chmod("CAR0.CAR", c.mode));
    EXPECT_EQ(c.opensForWriting, files::File::openReadWrite("car0.car", FreshListings()).has_value())
        << std::oct << c.mode;
    EXPECT_EQ(c.opensForWriting, files::File::create("car0.car", FreshListings()).has_value()) << std::oct << c.mode;
    EXPECT_EQ(c.opensForWriting ? "" : "setup", textOf(dir.read("CAR0.CAR")))
        << "create truncates a writable file only";
    EXPECT_TRUE(files::File::openReadOnly("car0.car", FreshListings()).has_value()) << std::oct << c.mode;
  }
}

}  // namespace
}  // namespace gridlog::testing
