// Whole sessions run in-process: the dialogue on the test console, the game played by the
// test launcher, the game directory a real temporary directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "driver/session_driver.h"
#include "format/plain_name.h"
#include "testing/game_dir.h"
#include "testing/host_entries.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::testing {
namespace {

// Starts with a line break because the version line before it has none; the Windows test compares
// the whole transcript, so this must match to the character.
const std::string windowsRefusal = "\nSorry pal, the util won't work under Windows, please run it in DOS !!!\n";
// Compared with the tail of the transcript, so nothing may be written after it.
const std::string inputEnded = "\nThe input has ended before the session could run.\nGRIDLOG stops here.\n";
// Serves both ways: its absence shows that the executable was not asked for, its position that the
// manual entry came after a message.
const std::string exePrompt = "Please enter your Nascar2 exe filename e.g. nascar2.exe: ";

// A run can end by returning from runSession or by throwing RunEnd. Both become one status here
// and the state is dropped, so a test that needs to tell the two apart uses runFor. The first
// argument is the program's own name, as in argv.
int runToEnd(TestHost& t, std::vector<std::string> arguments = {"gridlog"}) {
  SessionState state = stateForArguments(arguments);
  try {
    return runSession(t.host, state);
  } catch (const RunEnd& end) {
    return end.status;
  }
}

// The run's end as the driver would see it, with the state it left.
struct Outcome {
  int status = 0;
  // Empty when runSession returned normally. Comparing a cause with it therefore also checks that
  // RunEnd was thrown.
  std::optional<RunEnd::Cause> earlyEnd;
  SessionState state;
};

// Like runToEnd, but the session works on the state inside the result, so whatever it had set
// before a RunEnd was thrown can still be examined.
Outcome runFor(TestHost& t, const std::vector<std::string>& arguments = {"gridlog"}) {
  Outcome out;
  out.state = stateForArguments(arguments);
  try {
    out.status = runSession(t.host, out.state);
  } catch (const RunEnd& end) {
    out.status = end.status;
    out.earlyEnd = end.cause;
  }
  return out;
}

// Draws the banner on a console of its own, so tests that expect it follow showBanner instead of
// holding a copy of its text.
std::string bannerText() {
  TestConsole console;
  showBanner(console);
  return console.transcript();
}

// The game saves its results under the announced name, in capitals as a DOS game would.
void playAndSave(GameDir& g, TestHost& t, const std::string& hostName = "ABCR07G5.STN") {
  // The callback runs later, inside runSession, when this function has already returned. The name
  // is therefore captured by value, while g is held by reference and must outlive the run.
  t.launcher.play([&g, hostName](const std::string&, const std::vector<std::string>&) {
    g.dir.write(hostName, std::string("results table"));
  });
}

std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Row N of a TestConsole::screen() snapshot.
std::string rowOf(const std::string& screen, int row) {
  // Rows count from 1, and each step moves just past the next line break. In "ab\ncd\nef", row 2
  // starts at 3, the next break is at 5, and substr(3, 2) gives "cd". The row must exist in the
  // snapshot: after a failed find, npos + 1 is 0 and the search is back at row 1. A last row
  // without a break is taken to the end of the text.
  std::size_t at = 0;
  for (int r = 1; r < row; ++r) at = screen.find('\n', at) + 1;
  return screen.substr(at, screen.find('\n', at) - at);
}

// One value a line: executable, run parameters, initials, tracks folder, cars folder, race CFG
// file. The initials are in capitals and the folders in small letters, the reverse of how a run
// saves them, so a rewritten file can be told from an untouched one.
const std::string sampleIni = "game.exe\r\n-saved\r\nABC\r\ntracks\r\ncars\r\nrace.cfg\r\n";

TEST(SessionDriver, CompleteRunPutsEveryGameFileBack) {
  GameDir g;
  g.write();
  // Taken after the sample files are laid out and before the run, so any later difference comes
  // from the run or from the played game.
  auto before = g.dir.snapshot();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
    g.dir.write("ABCR07G5.STN", std::string("results table"));
  });
  EXPECT_EQ(0, runToEnd(t)) << t.console.transcript();
  auto after = g.dir.snapshot();
  // Two entries may be new: the package made by the run and the results file the game left. Once
  // both are taken out, the directory must equal the first snapshot in names and contents.
  ASSERT_TRUE(after.count("abcr07g5.res"));
  after.erase("abcr07g5.res");
  after.erase("ABCR07G5.STN");
  EXPECT_EQ(before, after);
  EXPECT_NE(std::string::npos, t.console.transcript().find("\n\nSee you !\n"));
}

TEST(SessionDriver, WindowsIsRefusedBeforeAnythingIsAsked) {
  struct Case {
    std::string versionLine;
    // The major version is in the high byte and the minor in the low byte: 0x0C22 is 0x0C = 12 and
    // 0x22 = 34, shown as "12.34".
    std::uint16_t bx;
  };
  const Case cases[] = {
      {"\nRunning under Windows  3.10 !!!!", 0x030A},  // 3 right-aligned in two columns, 10 left-aligned
      {"\nRunning under Windows  4.0  !!!!", 0x0400},  // the minor number padded with one blank
      {"\nRunning under Windows 12.34 !!!!", 0x0C22},
  };
  for (const auto& c : cases) {
    GameDir g;
    g.write();
    // With a parameters file present and a key waiting, a run that got as far as the first
    // question would read the key, and scriptUsedUp() would show it.
    g.dir.write("lapbook.ini", sampleIni);
    auto before = g.dir.snapshot();
    TestHost t;
    t.hostQuery = FakeHostQuery(c.bx);
    t.console.key('y');
    auto out = runFor(t);
    EXPECT_EQ(1, out.status);
    // The refusal leaves through RunEnd with the cause finished, although its status is 1: the
    // cause tells how the run ended, not whether it succeeded.
    EXPECT_EQ(RunEnd::Cause::finished, out.earlyEnd);
    EXPECT_EQ(bannerText() + c.versionLine + windowsRefusal, t.console.transcript());
    EXPECT_FALSE(t.console.scriptUsedUp()) << "nothing is read";
    EXPECT_EQ(before, g.dir.snapshot());
    EXPECT_EQ(c.bx, detectWindows(t.host));
  }
}

TEST(SessionDriver, PlainDosWritesNoVersionLine) {
  GameDir g;
  g.write();
  TestHost t;
  // Asked directly, before any session, so the empty transcript shows that the detection itself
  // writes nothing.
  EXPECT_EQ(0, detectWindows(t.host));
  EXPECT_EQ("", t.console.transcript());
  GameDir::typeNewDriver(t.console);
  playAndSave(g, t);
  EXPECT_EQ(0, runToEnd(t));
  EXPECT_EQ(std::string::npos, t.console.transcript().find("Windows"));
}

TEST(SessionDriver, TheDialogueStandsOnItsRows) {
  GameDir g;
  g.write();
  TestHost t;
  std::string atRaceNumber, atDivision, atSession;
  auto& c = t.console;
  c.strictScript();
  // The order of the manual entry: executable, run parameters, initials, tracks folder, cars
  // folder, race CFG file, then 'n' to the question about saving.
  c.line("game.exe").line("").line("abc").line("TRACKS").line("CARS").line("race.cfg").key('n');
  // Each then() takes its snapshot when the script reaches it, before the answer queued after it
  // is typed. So the first screen has the prompt without the 7, and the second has it with the 7.
  c.then([&] { atRaceNumber = c.screen(); }).line("7");
  c.then([&] { atDivision = c.screen(); }).key('G');
  c.then([&] { atSession = c.screen(); }).key('r');
  playAndSave(g, t);
  EXPECT_EQ(0, runToEnd(t)) << t.console.transcript();

  // The race number follows a fresh banner, on row 5, on an otherwise empty screen.
  EXPECT_EQ("GRIDLOG results 1.0 (98-09-10)", rowOf(atRaceNumber, 1));
  EXPECT_EQ("Please input Race number:", rowOf(atRaceNumber, 5));
  for (int row = 6; row <= TestConsole::rows; ++row) EXPECT_EQ("", rowOf(atRaceNumber, row)) << row;
  EXPECT_EQ("Please input Race number: 7", rowOf(atDivision, 5));
  EXPECT_EQ("Which division you'll race this event ?", rowOf(atDivision, 12));
  EXPECT_EQ(" Select key (G-Grand National, L-Late Models):", rowOf(atDivision, 13));
  EXPECT_EQ("Gather results for what session ? (q-Qual, r-Race):", rowOf(atSession, 16));
  EXPECT_EQ(" Select key (G-Grand National, L-Late Models):", rowOf(atSession, 13)) << "keys are not echoed";
}

TEST(SessionDriver, TheScreenIsClearedAtItsFourMoments) {
  struct Case {
    // The number of clears over the whole run, the one at the start included.
    int clears;
    bool withIni;
  };
  const Case cases[] = {
      {4, false},  // start, manual entry, race number, briefing
      {3, true},   // the parameters file's values taken: no manual entry
  };
  for (const auto& c : cases) {
    GameDir g;
    g.write();
    TestHost t;
    if (c.withIni) {
      g.dir.write("lapbook.ini", sampleIni);
      // The keys accept the parameters file, confirm its values and decline to save them; then
      // come race 7, division G and the race session.
      t.console.keys("yyn").line("7").keys("Gr");
    } else {
      GameDir::typeNewDriver(t.console);
    }
    playAndSave(g, t);
    EXPECT_EQ(0, runToEnd(t)) << t.console.transcript();
    EXPECT_EQ(c.clears, t.console.clearScreenCount()) << c.withIni;
  }
}

TEST(SessionDriver, TheEndOfInputEndsTheRunWithoutChangingAFile) {
  struct Case {
    std::string where;
    bool withIni;
    // Types the answers that lead to the prompt named in `where` and then stops, so the script
    // runs dry there. Some cases end with an answer that is no valid choice, such as 'x' for the
    // division, to reach the end of input on a repeated question.
    std::function<void(TestConsole&)> type;
  };
  const Case cases[] = {
      {"parameters file offer", true, [](TestConsole&) {}},
      {"values confirmation", true, [](TestConsole& c) { c.key('y'); }},
      {"executable", false, [](TestConsole&) {}},
      {"initials", false, [](TestConsole& c) { c.line("game.exe").line(""); }},
      {"save question", true, [](TestConsole& c) { c.keys("yy"); }},
      {"race number", true, [](TestConsole& c) { c.keys("yyn").line("40"); }},
      {"division", true, [](TestConsole& c) { c.keys("yyn").line("7").key('x'); }},
      {"session", true, [](TestConsole& c) { c.keys("yyn").line("7").keys("G"); }},
  };
  for (const auto& c : cases) {
    GameDir g;
    g.write();
    if (c.withIni) g.dir.write("lapbook.ini", sampleIni);
    // The parameters file is already written, so the comparison at the end covers it too.
    auto before = g.dir.snapshot();
    TestHost t;
    c.type(t.console);
    auto out = runFor(t);
    EXPECT_EQ(1, out.status) << c.where;
    EXPECT_EQ(RunEnd::Cause::endOfInput, out.earlyEnd) << c.where;
    // Exactly one read may meet the end. A prompt that asked again in a loop would count more.
    EXPECT_EQ(1, t.console.endOfInputReads()) << c.where << ": read on after the end";
    const std::string& shown = t.console.transcript();
    // Compares only the tail. The min keeps the start at 0 when the transcript is shorter than the
    // expected text; without it the unsigned subtraction would wrap and substr would throw.
    EXPECT_EQ(inputEnded, shown.substr(shown.size() - std::min(shown.size(), inputEnded.size()))) << c.where;
    EXPECT_EQ(before, g.dir.snapshot()) << c.where;
  }
}

TEST(SessionDriver, AMissingEventConfigEndsTheRunWithTwoMessages) {
  GameDir g;
  g.write();
  // The same bytes go under a new name before cfg.dat is removed, so a usable config exists but
  // not under the name that is typed below.
  g.dir.write("01POCONO.DAT", g.dir.read("cfg.dat"));  // another event, under another name
  std::filesystem::remove(g.dir.path() + "/cfg.dat");
  auto before = g.dir.snapshot();
  TestHost t;
  t.console.line("game.exe").line("").line("abc").line("TRACKS").line("CARS").line("race.cfg").key('n');
  // With cfg.dat gone, the name of the event config is asked right after the race number. It is
  // typed without its extension, and the message shows it with ".dat" added.
  t.console.line("7").line("02pocono");
  auto out = runFor(t);
  EXPECT_EQ(1, out.status);
  EXPECT_EQ(RunEnd::Cause::finished, out.earlyEnd);
  const std::string ending =
      " ie. '01pocono' (do not add '.dat' extension !): 02pocono\n"
      "Sorry, '02pocono.dat' config file was not found in current directory\n"
      "Please check the filenames and run the util again\n";
  const std::string& shown = t.console.transcript();
  EXPECT_EQ(ending, shown.substr(shown.size() - std::min(shown.size(), ending.size())));
  EXPECT_EQ(before, g.dir.snapshot());
  // The run has to stop before the game is started, not only before it is patched.
  EXPECT_TRUE(t.launcher.launches.empty());
}

TEST(SessionDriver, ATypedEventConfigNameIsUsedForTheEvent) {
  GameDir g;
  g.write();
  g.dir.write("01POCONO.DAT", g.dir.read("cfg.dat"));
  std::filesystem::remove(g.dir.path() + "/cfg.dat");
  TestHost t;
  t.console.line("game.exe").line("").line("abc").line("TRACKS").line("CARS").line("race.cfg").key('n');
  // The name is typed in capitals as it stands on disk, yet the state keeps it in small letters
  // with the extension: "01POCONO" becomes "01pocono.dat".
  t.console.line("7").line("01POCONO").keys("Gr");
  playAndSave(g, t);
  auto out = runFor(t);
  EXPECT_EQ(0, out.status) << t.console.transcript();
  EXPECT_EQ("01pocono.dat", out.state.eventConfigName.view());
}

TEST(SessionDriver, TheCommandLineAndTheParametersFileDecideWhatTheGameGets) {
  using Args = std::vector<std::string>;
  // The script holds only the answers this combination should be asked for, so a case tests the
  // questions as well as the launch.
  struct Case {
    std::string why;
    Args arguments;
    bool withIni;
    std::function<void(TestConsole&)> type;
    std::string launched;
    Args gameArguments;
  };
  // The manual entry after the executable and the run parameters, shared by the cases that differ
  // only in those two.
  auto rest = [](TestConsole& c) { c.line("abc").line("TRACKS").line("CARS").line("race.cfg").key('n'); };
  const Case cases[] = {
      {"typed executable and run parameters",
       {"gridlog"},
       false,
       [&](TestConsole& c) {
         // The typed run parameters reach the game as two arguments, split at the first blank: "-h
         // -f -x" gives "-h" and "-f -x", while "-typed" alone gives "-typed" and an empty one.
         c.line("GAME.EXE").line("-h -f -x");
         rest(c);
       },
       "game.exe",
       {"-h", "-f -x"}},
      {"executable from the command line: nothing asked",
       {"gridlog", "game.exe", "-a", "-b"},
       false,
       rest,
       "game.exe",
       {"-a", "-b"}},
      {"at most four arguments for the game",
       {"gridlog", "game.exe", "1", "2", "3", "4", "5"},
       false,
       rest,
       "game.exe",
       {"1", "2", "3", "4"}},
      {"refused command line executable: typed values from then on",
       {"gridlog", "nascar2.com", "-a"},
       false,
       [&](TestConsole& c) {
         // The 'x' answers the pause after the refusal. The executable and run parameters are then
         // typed, and "-a" from the command line no longer counts.
         c.key('x').line("game.exe").line("-typed");
         rest(c);
       },
       "game.exe",
       {"-typed", ""}},
      {"accepted file: its executable, the command line's arguments",
       {"gridlog", "other.exe", "-a"},
       true,
       [](TestConsole& c) { c.keys("yyn"); },
       "game.exe",
       {"-a"}},
      {"accepted file without arguments: its run parameters",
       {"gridlog"},
       true,
       [](TestConsole& c) { c.keys("yyn"); },
       "game.exe",
       {"-saved", ""}},
  };
  for (const auto& c : cases) {
    GameDir g;
    g.write();
    // Both other executables exist, so nascar2.com is not refused for being absent, and other.exe
    // does not lose to the file's game.exe for that reason.
    g.dir.write("nascar2.com", std::string());
    g.dir.write("other.exe", std::string());
    if (c.withIni) g.dir.write("lapbook.ini", sampleIni);
    TestHost t;
    t.console.strictScript();
    c.type(t.console);
    // Every case ends with the same race number, division and session, typed after its own
    // answers.
    t.console.line("7").keys("Gr");
    playAndSave(g, t);
    auto out = runFor(t, c.arguments);
    EXPECT_EQ(0, out.status) << c.why << "\n" << t.console.transcript();
    // An assertion rather than an expectation, because the lines below index the first launch.
    ASSERT_EQ(1u, t.launcher.launches.size()) << c.why;
    EXPECT_EQ(c.launched, t.launcher.launches[0].exeName) << c.why;
    EXPECT_EQ(c.gameArguments, t.launcher.launches[0].arguments) << c.why;
  }
}

TEST(SessionDriver, RejectedFileValuesStayWhereTheManualEntryDoesNotAsk) {
  GameDir g;
  g.write();
  g.dir.write("lapbook.ini", sampleIni);
  TestHost t;
  t.console.strictScript();
  // 'y' reads the file and 'n' rejects its values. The entry then starts at the initials, since
  // the executable came from the command line, and the last 'y' saves.
  t.console.keys("yn").line("xyz").line("Tracks").line("Cars").line("Race.cfg").key('y');
  t.console.line("7").keys("Gr");
  // The results name starts with the initials typed in this run, not with the ABC of the file, so
  // the game has to save under XYZ.
  playAndSave(g, t, "XYZR07G5.STN");
  auto out = runFor(t, {"gridlog", "game.exe"});
  EXPECT_EQ(0, out.status) << t.console.transcript();
  EXPECT_EQ(4, t.console.clearScreenCount()) << "the banner comes again before the manual entry";
  EXPECT_EQ(std::string::npos, t.console.transcript().find(exePrompt));
  // The executable came from the command line, so the file's run parameters were kept.
  EXPECT_EQ("game.exe\r\n-saved\r\nxyz\r\nTracks\r\nCars\r\nRace.cfg\r\n", textOf(g.dir.read("lapbook.ini")));
}

TEST(SessionDriver, InitialsFromTheFileAreShownAsReadAndSavedLowerCased) {
  GameDir g;
  g.write();
  g.dir.write("lapbook.ini", sampleIni);
  TestHost t;
  // The third 'y' saves the values just confirmed, which makes the run rewrite the file.
  t.console.keys("yyy").line("7").keys("Gr");
  playAndSave(g, t);
  auto out = runFor(t);
  EXPECT_EQ(0, out.status) << t.console.transcript();
  EXPECT_NE(std::string::npos, t.console.transcript().find("  your initials:  ABC\n"));
  // Only the letter case differs from the sample: the initials go to small letters, the folders
  // and the CFG name to capitals. The announced results name below uses the small initials as
  // well.
  EXPECT_EQ("game.exe\r\n-saved\r\nabc\r\nTRACKS\r\nCARS\r\nRACE.CFG\r\n", textOf(g.dir.read("lapbook.ini")));
  EXPECT_NE(std::string::npos, t.console.transcript().find("MUST be: 'abcr07g5.stn' !!!!"));
}

TEST(SessionDriver, AnUnreadableParametersFileLeadsToTheManualEntry) {
  GameDir g;
  g.write();
  // A directory under the file's name is found as an entry but cannot be read as a file, which
  // gives a read failure without depending on permissions.
  g.dir.makeDir("lapbook.ini");
  TestHost t;
  // Accepts the offer to use the file; the complete manual entry follows because reading it fails.
  t.console.key('y');
  GameDir::typeNewDriver(t.console);
  playAndSave(g, t);
  auto out = runFor(t);
  EXPECT_EQ(0, out.status) << t.console.transcript();
  const std::string& shown = t.console.transcript();
  auto message = shown.find("\nI can't read 'lapbook.ini': its values are not used.\n");
  ASSERT_NE(std::string::npos, message) << shown;
  EXPECT_LT(message, shown.find(exePrompt));
  EXPECT_EQ("game.exe", out.state.parameters.exeName.view());
  // The message stands for a moment before the manual entry clears the screen.
  ASSERT_FALSE(t.sleeper.pauses_s.empty());
  EXPECT_EQ(3, t.sleeper.pauses_s.front());
}

TEST(SessionDriver, AWelcomeLineOfExactlyEightyColumnsLeavesNoEmptyRow) {
  GameDir g;
  g.event.trackName = "ABCDEFGHIJKLMN";  // 14 characters, the longest a track name can be
  // Three digits are needed for the full width: 12 characters up to the track name, 14 for the
  // name, 37 up to the number, 11 for "100 percent" and 6 for the rest make 80.
  g.event.raceSettings.setU32At(RaceSettings::racePercentAt, 100);
  g.write();
  g.dir.makeDir("TRACKS/ABCDEFGHIJKLMN");
  TestHost t;
  GameDir::typeNewDriver(t.console);
  std::string atLaunch;
  t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
    // Taken while the game is being launched, when the briefing is still on the screen.
    atLaunch = t.console.screen();
    g.dir.write("ABCR07G5.STN", std::string("results table"));
  });
  EXPECT_EQ(0, runToEnd(t)) << t.console.transcript();
  const std::string welcome = "Welcome to 'ABCDEFGHIJKLMN' track, where we will compete in a '100 percent' race";
  ASSERT_EQ(80u, welcome.size());
  // One line break between the two lines is the point: a console that wraps after column 80 and
  // then also obeys the break would show an empty row here.
  EXPECT_NE(std::string::npos, atLaunch.find("\n\n" + welcome + "\nof '200' laps (which means '200' laps)\n"))
      << atLaunch;
}

// The package holds the results file's length in 32 bits: a results file of 4 GiB or more is
// refused before it is read (a sparse file here, no memory taken), and every game file goes
// back. It once gave a package whose length was taken modulo 2^32, and "Everything went ok".
TEST(SessionDriver, AResultsFileLargerThanAPackageCanHoldPutsTheGameFilesBack) {
  // Cut to 32 bits, these lengths would be 0, 1 and 0, so each would pass for an empty or one-byte
  // file.
  for (std::uint64_t length : {std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 1, std::uint64_t{1} << 40}) {
    SCOPED_TRACE(length);
    GameDir g;
    g.write();
    auto before = g.dir.snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
      // The file is made small and then stretched, so its length is huge while hardly anything is
      // written.
      g.dir.write("ABCR07G5.STN", std::string("r"));
      setLength(g.dir.path() + "/ABCR07G5.STN", length);
    });
    EXPECT_EQ(1, runToEnd(t));
    // The game's own file was not there at the start. With it removed, the comparison is about the
    // files the run had to put back.
    removeEntry(g.dir.path() + "/ABCR07G5.STN");
    EXPECT_EQ(before, g.dir.snapshot());
    const std::string message =
        "\nGRIDLOG cannot go on: the results file 'abcr07g5.stn' is larger than a package can hold.\n"
        "The game files are put back.\n";
    const std::string& out = t.console.transcript();
    EXPECT_NE(std::string::npos, out.find(message)) << out;
    EXPECT_EQ(std::string::npos, out.find("Everything went ok"));
  }
}

// Initials are the start of the results file's name. Typed ones that would make it a path are
// asked again (row 8 says why); ones from a hand-edited parameters file lead to the manual
// entry. Either way the run goes on with the initials typed next, and nothing else changes.
TEST(SessionDriver, InitialsThatCannotStandInTheResultsNameAreTypedAgain) {
  struct Case {
    // Exactly one of the two fields is filled, and it selects the route by which the bad initials
    // arrive.
    std::string typed;  // empty: from lapbook.ini
    std::string fromFile;
  };
  // The length 3 is given because a plain literal would stop at the zero byte and leave "a". In
  // "a\001b" the octal escape ends after three digits, so the b stays a character of its own.
  const Case cases[] = {{"a/b", ""}, {"a\\b", ""},  {std::string("a\0c", 3), ""}, {"", "../"}, {"", "..\\x"},
                        {"", "a b"}, {"", "a\001b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(printableName(c.typed + c.fromFile));
    GameDir g;
    g.write();
    TestHost t;
    if (c.typed.empty()) {
      g.dir.write("lapbook.ini", "game.exe\r\n\r\n" + c.fromFile + "\r\nTRACKS\r\nCARS\r\nrace.cfg\r\n");
      // Only the offer is answered: the initials are refused before the values could be confirmed,
      // and the next answers belong to the manual entry.
      t.console.key('y');
    } else {
      t.console.line("game.exe").line("").line(c.typed);
    }
    // Both routes go on with a new driver's full answers, so the results name is built from abc in
    // every case.
    GameDir::typeNewDriver(t.console);
    playAndSave(g, t);
    auto before = g.dir.snapshot();
    EXPECT_EQ(0, runToEnd(t));
    auto after = g.dir.snapshot();
    // erase returns how many entries it removed, so this checks that the file exists and takes it
    // out of the comparison in one step.
    EXPECT_EQ(1u, after.erase("ABCR07G5.STN"));
    EXPECT_EQ(1u, after.erase("abcr07g5.res"));
    EXPECT_EQ(before, after);
    EXPECT_NE(std::string::npos, t.console.transcript().find("cannot stand in a file name: please type three other "
                                                             "characters"));
    if (c.fromFile == "a\001b") {
      // The control byte must appear as the visible text \x01 and not reach the screen raw.
      EXPECT_NE(std::string::npos, t.console.transcript().find("'a\\x01b' cannot stand")) << t.console.transcript();
    }
    if (c.typed.empty()) {
      EXPECT_EQ(std::vector<int>({3, 5, 3}), t.sleeper.pauses_s) << "the refusal stands 3 s";
    }
  }
}

}  // namespace
}  // namespace gridlog::testing
