// Refusals of bad input that the event check, field list and dialogue tests leave out: each in
// a whole in-process session, with the game directory's tree checksum before and after. A
// refusal never changes a game file, and a name from outside or from the keyboard that does
// not fit is refused whole, never cut into the name of some other file that happens to exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "testing/game_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

constexpr const char* inputEnded = "\nThe input has ended before the session could run.\nGRIDLOG stops here.\n";

std::string exeRefusal(const std::string& exe) {
  return "'" + exe + "' was not found or is not exe, press any key and correct it";
}

struct Refusal {
  const char* what;
  std::function<void(GameDir&)> change;    // the directory's state before the run
  std::function<void(TestConsole&)> type;  // what the driver types, up to the end of input
  std::string shown;                       // a text the refusal writes
  std::vector<std::string> arguments = {"gridlog"};
};

TEST(Refusals, NoRefusalChangesTheGameDirectory) {
  const Refusal cases[] = {
      {"a read-only race CFG file", [](GameDir& g) { g.dir.makeReadOnly("race.cfg"); },
       [](TestConsole& c) { GameDir::typeNewDriver(c); },
       "\nThe race CFG file 'race.cfg' is read-only:\nthe event's race settings cannot be written into it.\n"},
      {"a read-only race CFG file named in capitals", [](GameDir& g) { g.dir.makeReadOnly("race.cfg"); },
       [](TestConsole& c) { GameDir::typeDriver(c, {.cfgName = "RACE.CFG"}); },
       "\nThe race CFG file 'RACE.CFG' is read-only:\nthe event's race settings cannot be written into it.\n"},
      {"a missing executable",
       {},
       [](TestConsole& c) { c.line("nascar2.exe").line("").key(' '); },
       exeRefusal("nascar2.exe")},
      {"an executable without exe in its name", [](GameDir& g) { g.dir.write("nascar2.com", std::string("MZ")); },
       [](TestConsole& c) { c.line("nascar2.com").line("").key(' '); }, exeRefusal("nascar2.com")},
      {"a typed executable longer than its 14 characters, whose cut form exists",
       [](GameDir& g) { g.dir.write("abcdefghij.exe", std::string("MZ")); },
       [](TestConsole& c) { c.line("abcdefghij.exe1").line("").key(' '); }, exeRefusal("abcdefghij.exe1")},
      {"an executable on the command line longer than its field, whose cut form exists",
       [](GameDir& g) { g.dir.write("abcdefghij.exe", std::string("MZ")); },
       [](TestConsole& c) { c.key(' '); },
       exeRefusal("abcdefghij.exe1"),
       {"gridlog", "abcdefghij.exe1", "-h"}},
      {"a typed event config name whose .dat form is longer than 12 characters",
       [](GameDir& g) {
         g.dir.write("01pocono.dat", g.dir.read("cfg.dat"));
         std::filesystem::remove(g.dir.path() + "/cfg.dat");
       },
       [](TestConsole& c) {
         c.line("game.exe").line("").line("abc").line("TRACKS").line("CARS").line("race.cfg").key('n');
         c.line("7").line("01pocono.dat");
       },
       "Sorry, '01pocono.dat.dat' config file was not found in current directory\n"
       "Please check the filenames and run the util again\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir g;
    g.write();
    if (c.change) c.change(g);
    auto before = g.dir.snapshot();
    TestHost t;
    c.type(t.console);

    EXPECT_EQ(1, runSessionToEnd(t, c.arguments));
    EXPECT_EQ(before, g.dir.snapshot());
    EXPECT_TRUE(t.launcher.launches.empty());
    const std::string& out = t.console.transcript();
    EXPECT_NE(std::string::npos, out.find(c.shown)) << out;
  }
}

// The refusals of the dialogue are asked again; the run that gets no better answer ends at the
// end of its input, with nothing changed and the same message as any other end of input.
TEST(Refusals, ARefusedExecutableIsAskedAgainUntilTheInputEnds) {
  GameDir g;
  g.write();
  auto before = g.dir.snapshot();
  TestHost t;
  t.console.line("nascar2.exe").line("").key(' ').line("game.com").line("").key(' ');

  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_EQ(before, g.dir.snapshot());
  const std::string& out = t.console.transcript();
  EXPECT_NE(std::string::npos, out.find(exeRefusal("nascar2.exe")));
  EXPECT_NE(std::string::npos, out.find(exeRefusal("game.com")));
  ASSERT_GE(out.size(), std::string(inputEnded).size());
  EXPECT_EQ(inputEnded, out.substr(out.size() - std::string(inputEnded).size()));
}

}  // namespace
}  // namespace gridlog::testing
