// Every way out of a run, in the run's order: Windows, the parameters, the event config, the
// validation pass's refusals, the intake's failures, the field list, the car files, the
// briefing, missing results, the package, and the completed run. Each is a whole in-process
// session with the game directory's tree before and after: no way out costs the driver a file,
// and a name from outside or from the keyboard that does not fit is refused whole, never cut
// into the name of some other file that happens to exist.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "format/game_names.h"
#include "testing/game_dir.h"
#include "testing/host_entries.h"
#include "testing/sanitizers.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

constexpr const char* inputEnded = "\nThe input has ended before the session could run.\nGRIDLOG stops here.\n";
constexpr const char* resultsName = "ABCR07G5.STN";

std::string exeRefusal(const std::string& exe) {
  return "'" + exe + "' was not found or is not exe, press any key and correct it";
}

// The game as most drivers play it: it saves the results under the announced name, in capitals
// as a DOS game would.
void savesResults(GameDir& g) { g.dir.write(resultsName, std::string("results table")); }

// What the run leaves of the game directory, beside the game's own results file.
enum class Left {
  asFound,                  // the tree as it was before the run
  asFoundBesideTheResults,  // as it was, and the results file the game saved
  thePackageToo,            // as it was, the results file and the package to send
};

struct WayOut {
  const char* what;
  std::function<void(GameDir&)> change;    // the directory's state before the run
  std::function<void(TestConsole&)> type;  // what the driver types, up to the end of input
  std::vector<std::string> shown;          // texts the way out writes, in any order
  Left left = Left::asFound;
  bool gameRuns = false;
  std::function<void(GameDir&)> game = savesResults;  // what the game does while it runs
  std::vector<std::string> arguments = {"gridlog"};
  std::uint16_t windowsVersion = 0;  // 0: plain DOS
  std::vector<std::string> notShown = {};
  std::string endsWith = {};  // the transcript's last text, when the way out fixes it
  int status = 1;
  bool failsAHugeAllocation = false;  // needs an allocator that fails a request of 1 TiB
};

void typeNewDriver(TestConsole& c) { GameDir::typeNewDriver(c); }

TEST(WaysOut, EveryWayOutLeavesTheGameDirectoryAsPromised) {
  const WayOut cases[] = {
      // Windows: refused before anything is asked.
      {.what = "Windows",
       .change = {},
       .type = typeNewDriver,
       .shown = {"\nRunning under Windows  4.0  !!!!",
                 "\nSorry pal, the util won't work under Windows, please run it in DOS !!!\n"},
       .windowsVersion = 0x0400},

      // The parameters: refused names are asked again until the input ends.
      {.what = "a missing executable",
       .change = {},
       .type = [](TestConsole& c) { c.line("nascar2.exe").line("").key(' '); },
       .shown = {exeRefusal("nascar2.exe")}},
      {.what = "an executable without exe in its name",
       .change = [](GameDir& g) { g.dir.write("nascar2.com", std::string("MZ")); },
       .type = [](TestConsole& c) { c.line("nascar2.com").line("").key(' '); },
       .shown = {exeRefusal("nascar2.com")}},
      {.what = "a typed executable longer than its 14 characters, whose cut form exists",
       .change = [](GameDir& g) { g.dir.write("abcdefghij.exe", std::string("MZ")); },
       .type = [](TestConsole& c) { c.line("abcdefghij.exe1").line("").key(' '); },
       .shown = {exeRefusal("abcdefghij.exe1")}},
      {.what = "an executable on the command line longer than its field, whose cut form exists",
       .change = [](GameDir& g) { g.dir.write("abcdefghij.exe", std::string("MZ")); },
       .type = [](TestConsole& c) { c.key(' '); },
       .shown = {exeRefusal("abcdefghij.exe1")},
       .arguments = {"gridlog", "abcdefghij.exe1", "-h"}},
      {.what = "refused executables asked again until the input ends",
       .change = {},
       .type = [](TestConsole& c) { c.line("nascar2.exe").line("").key(' ').line("game.com").line("").key(' '); },
       .shown = {exeRefusal("nascar2.exe"), exeRefusal("game.com")},
       .endsWith = inputEnded},

      // The event config.
      {.what = "a typed event config name whose .dat form is longer than 12 characters",
       .change =
           [](GameDir& g) {
             g.dir.write("01pocono.dat", g.dir.read("cfg.dat"));
             std::filesystem::remove(g.dir.path() + "/cfg.dat");
           },
       .type =
           [](TestConsole& c) {
             c.line("game.exe").line("").line("abc").line("TRACKS").line("CARS").line("race.cfg").key('n');
             c.line("7").line("01pocono.dat");
           },
       .shown = {"Sorry, '01pocono.dat.dat' config file was not found in current directory\n"
                 "Please check the filenames and run the util again\n"}},

      // The validation pass's refusals.
      {.what = "a read-only race CFG file",
       .change = [](GameDir& g) { g.dir.makeReadOnly("race.cfg"); },
       .type = typeNewDriver,
       .shown =
           {"\nThe race CFG file 'race.cfg' is read-only:\nthe event's race settings cannot be written into it.\n"}},
      {.what = "a read-only race CFG file named in capitals",
       .change = [](GameDir& g) { g.dir.makeReadOnly("race.cfg"); },
       .type = [](TestConsole& c) { GameDir::typeDriver(c, {.cfgName = "RACE.CFG"}); },
       .shown =
           {"\nThe race CFG file 'RACE.CFG' is read-only:\nthe event's race settings cannot be written into it.\n"}},

      // The intake's failures. Only a file can be a backup an earlier run left behind: the
      // restore would otherwise rename the directory onto the driver's file, after his file was
      // overwritten.
      {.what = "a directory at the track text's backup name",
       .change = [](GameDir& g) { g.dir.write("TRACKS/OVAL/OVAL.bak/x", std::string("not a backup")); },
       .type = typeNewDriver,
       .shown = {"\nI could not keep a backup of '"}},
      {.what = "a directory at the race CFG file's backup name",
       .change = [](GameDir& g) { g.dir.write("race.bak/x", std::string("not a backup")); },
       .type = typeNewDriver,
       .shown = {"\nI could not keep a backup of '"}},
      // Beside a backup that no journal names, the driver's file cannot be kept (every name it
      // could be kept under is taken): it is not overwritten, and as nothing was changed,
      // nothing is reported as not put back or kept.
      {.what = "every kept name taken beside an earlier backup",
       .change =
           [](GameDir& g) {
             g.dir.write("TRACKS/OVAL/OVAL.bak", std::string("an earlier run's backup"));
             for (int n = 0; n < numberedNamesPerFile; ++n) {
               g.dir.write(game_names::keptOriginalNameFor("TRACKS/OVAL/OVAL.bak", n), std::string("kept"));
             }
           },
       .type = typeNewDriver,
       .shown = {"\nI could not keep a backup of 'TRACKS\\OVAL\\OVAL.txt' as 'TRACKS/OVAL/OVAL.old'.\n"},
       .notShown = {"I could not put back", "as it stood before this run"}},

      // The field list. With the game's own directory as CARS, a field list can name the race
      // CFG file: its setup values would be written back into the restored original.
      {.what = "a field list naming the race CFG file",
       .change =
           [](GameDir& g) {
             g.dir.write("GN.LST", GameDir::fieldList({"car0.car", "race.cfg", "car2.car"}));
             g.dir.write("car0.car", GameDir::sampleCarFile(0));
             g.dir.write("car2.car", GameDir::sampleCarFile(2));
           },
       .type = [](TestConsole& c) { GameDir::typeDriver(c, {.carsDir = "."}); },
       .shown = {"cannot be used: the car file 'race.cfg' is a file the event replaces.\n"}},

      // Missing results: the game saved nothing under the announced name.
      {.what = "no results file",
       .change = {},
       .type = typeNewDriver,
       .shown = {"\n\nI can't find correctly named results file !!!!\nThe correct name should be '"},
       .gameRuns = true,
       .game = [](GameDir&) {}},

      // The package. It exists from its head on; a race CFG file that the game left too big to
      // be held ends the run after that, and no half-written package may be left to send.
      {.what = "an unfinished package",
       .change = {},
       .type = typeNewDriver,
       .shown = {},
       .left = Left::asFoundBesideTheResults,
       .gameRuns = true,
       .game =
           [](GameDir& g) {
             savesResults(g);
             setLength(g.dir.path() + "/race.cfg", std::uint64_t{1} << 40);
           },
       .failsAHugeAllocation = true},
      // A package of an earlier run that turns read-only while the game runs (the validation
      // pass refuses one that already is) cannot be replaced: the run says so, and leaves that
      // package as it was (it never created it).
      {.what = "an earlier package that cannot be replaced",
       .change = [](GameDir& g) { g.dir.write("abcr07g5.res", std::string("last week's package")); },
       .type = typeNewDriver,
       .shown = {"\nI could not write the results package 'abcr07g5.res'."},
       .left = Left::asFoundBesideTheResults,
       .gameRuns = true,
       .game =
           [](GameDir& g) {
             savesResults(g);
             g.dir.makeReadOnly("abcr07g5.res");
           }},

      // The completed run: every game file back, the package to send.
      {.what = "a completed run",
       .change = {},
       .type = typeNewDriver,
       .shown = {"\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors"},
       .left = Left::thePackageToo,
       .gameRuns = true,
       .endsWith = "\n\nSee you !\n",
       .status = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef GRIDLOG_UNDER_ASAN
    // The sanitizer's allocator aborts on a request of this size instead of failing it.
    if (c.failsAHugeAllocation) continue;
#endif
    GameDir g;
    g.write();
    if (c.change) c.change(g);
    auto before = g.dir.snapshot();
    TestHost t;
    t.hostQuery = FakeHostQuery(c.windowsVersion);
    c.type(t.console);
    t.launcher.play([&g, &c](const std::string&, const std::vector<std::string>&) { c.game(g); });

    EXPECT_EQ(c.status, runSessionToEnd(t, c.arguments));
    auto after = g.dir.snapshot();
    if (c.left != Left::asFound) {
      EXPECT_EQ(1U, after.erase(resultsName));
    }
    if (c.left == Left::thePackageToo) {
      EXPECT_EQ(1U, after.erase("abcr07g5.res"));
    }
    EXPECT_EQ(before, after);
    EXPECT_EQ(c.gameRuns, !t.launcher.launches.empty());
    const std::string& out = t.console.transcript();
    for (const auto& text : c.shown) EXPECT_NE(std::string::npos, out.find(text)) << out;
    for (const auto& text : c.notShown) EXPECT_EQ(std::string::npos, out.find(text)) << out;
    if (!c.endsWith.empty()) {
      ASSERT_GE(out.size(), c.endsWith.size()) << out;
      EXPECT_EQ(c.endsWith, out.substr(out.size() - c.endsWith.size()));
    }
  }
}

}  // namespace
}  // namespace gridlog::testing
