// Where a DOS name starts on each host: the rule that the host's lookup builds host paths by and
// that the journal's check reads the run's settings by. Both hosts' rules are held here, on
// either build.
#include "util/dos_roots.h"

#include <gtest/gtest.h>

namespace gridlog {
namespace {

using dos_roots::Host;
using dos_roots::Root;

TEST(DosRoots, EachHostsRuleForDosNamesAndHostPaths) {
  struct Case {
    const char* name;
    bool dosSeparators;
    Root posix;
    Root windows;
    std::size_t windowsLength;
  };
  const Case cases[] = {
      {"CARS", true, Root::none, Root::none, 0},
      {"..\\CARS", true, Root::none, Root::none, 0},
      {"", true, Root::none, Root::none, 0},
      {"/srv/game/CARS", true, Root::top, Root::top, 1},
      {"\\NASCAR2\\CARS", true, Root::none, Root::top, 1},
      {"\\", true, Root::none, Root::top, 1},
      {"C:\\NASCAR2\\CARS", true, Root::none, Root::drive, 2},
      {"c:CARS", true, Root::none, Root::drive, 2},
      {"1:CARS", true, Root::none, Root::none, 0},
      {"\\\\server\\share\\CARS", true, Root::none, Root::share, 2},
      {"//server/share", true, Root::top, Root::share, 2},
      {"\\/server\\share", true, Root::none, Root::share, 2},
      // Two separators without a server and a share: the drive's root, as Windows' lookup
      // takes it.
      {"\\\\server", true, Root::none, Root::top, 1},
      {"\\\\", true, Root::none, Root::top, 1},
      // In a host path "\" is no separator.
      {"\\NASCAR2/CARS", false, Root::none, Root::none, 0},
      {"\\\\server\\share\\CARS", false, Root::none, Root::none, 0},
      {"//server/share/CARS/car1.car", false, Root::top, Root::share, 2},
      {"/NASCAR2/CARS/car1.car", false, Root::top, Root::top, 1},
      {"C:/NASCAR2/CARS/car1.car", false, Root::none, Root::drive, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.posix, dos_roots::startOf(c.name, c.dosSeparators, Host::posix).root);
    EXPECT_EQ(c.posix != Root::none, dos_roots::isAbsolute(c.name, c.dosSeparators, Host::posix));
    const auto windows = dos_roots::startOf(c.name, c.dosSeparators, Host::windows);
    EXPECT_EQ(c.windows, windows.root);
    EXPECT_EQ(c.windowsLength, windows.length);
    EXPECT_EQ(c.windows != Root::none, dos_roots::isAbsolute(c.name, c.dosSeparators, Host::windows));
  }
}

TEST(DosRoots, TheBuildTakesItsOwnHostsRule) {
#ifdef _WIN32
  EXPECT_EQ(Host::windows, dos_roots::thisHost);
#else
  EXPECT_EQ(Host::posix, dos_roots::thisHost);
#endif
}

}  // namespace
}  // namespace gridlog
