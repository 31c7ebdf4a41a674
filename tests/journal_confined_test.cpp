// What a journal from elsewhere may name: only relative names that stay under the current
// directory, on either host. A drive letter, a leading "\" and "\" between components are
// Windows' absolute and separating forms, and a journal planted in a game folder must not lead
// the undo through them.
#include <gtest/gtest.h>

#include "session/journal_paths.h"

namespace gridlog {
namespace {

TEST(JournalConfined, OnlyRelativeNamesUnderTheCurrentDirectory) {
  struct Case {
    const char* carHost;
    bool confined;
  };
  const Case cases[] = {
      {"CARS/car1.car", true},
      {"CARS\\car1.car", true},
      {"car..car", true},
      {"/home/x/.profile", false},
      {"CARS/../../x.car", false},
      {"CARS\\..\\..\\x.car", false},
      {"C:/Users/x/car1.car", false},
      {"c:car1.car", false},
      {"\\Users\\x\\car1.car", false},
      {"\\\\league\\share\\car1.car", false},
      {"//league/share/car1.car", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.carHost);
    journal_format::Header header;
    header.tracksDir = "TRACKS";
    header.carsDir = "CARS";
    header.cfgName = "RACE.CFG";
    journal_format::Car car;
    car.dosName = "car1.car";
    car.host = c.carHost;
    EXPECT_EQ(confinedToCurrentDirectory(header, {car}), c.confined);
    // The same in the header's settings.
    journal_format::Header elsewhere = header;
    elsewhere.carsDir = c.carHost;
    EXPECT_EQ(confinedToCurrentDirectory(elsewhere, {}), c.confined);
  }
}

}  // namespace
}  // namespace gridlog
