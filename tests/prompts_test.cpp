// The operator dialogue on the 80x25 test screen: each question on its row, its checks, and
// the end of the input at every place where the tool waits for the driver.
#include "driver/prompts.h"

#include <gtest/gtest.h>

#include <functional>

#include "format/plain_name.h"
#include "results/banner.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::testing {
namespace {

// The texts as the driver sees them on the screen (a prompt's leading "\n" only moves the
// cursor).
const std::string exePrompt = "Please enter your Nascar2 exe filename e.g. nascar2.exe: ";
// The text ends in a blank, which TestConsole::row drops, so a row that holds only this prompt is
// compared with shown(runParametersPrompt); a row with an answer after it is compared as it
// stands.
const std::string runParametersPrompt = "Input parameters e.g. -h -f, (Enter when none): ";
const std::string initialsPrompt = "Please input your initials: ";
const std::string tracksPrompt = "Please input TRACKS directory (ie. TRACKS, ZEPHATR etc.): ";
const std::string carsPrompt = "Please input CARS directory (ie. CARS, ZEPHAC etc.): ";
const std::string cfgPrompt = "Please input CFG file name (ie. race.cfg, ZEPHA.cfg): ";
const std::string raceNumberPrompt = "Please input Race number: ";
// Unlike the prompts above, this text keeps its line breaks, because the test compares it with the
// transcript and not with a single row.
const std::string eventConfigPrompt =
    "\n\nI can't found 'cfg.dat' in the current directory\nPlease input the config filename\n"
    " ie. '01pocono' (do not add '.dat' extension !): ";
const std::string divisionFirstRow = "Which division you'll race this event ?";
const std::string divisionSecondRow = " Select key (G-Grand National, L-Late Models): ";
const std::string sessionPrompt = "Gather results for what session ? (q-Qual, r-Race): ";

// The caller passes the name already lower-cased, as the tool shows it, and uncut even when it is
// too long for the field.
std::string refusal(const std::string& exe) {
  return "'" + exe + "' was not found or is not exe, press any key and correct it";
}

// A row as TestConsole::row gives it: without its trailing blanks.
std::string shown(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The search goes on one character after a hit, so overlapping hits count too: "aa" is found twice
// in "aaa". The prompts do not overlap themselves, so for them the result is the number of times
// they were asked.
int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One prompt's world: the game directory as the current directory, the test console with the
// banner already shown (the dialogue always starts below it), a fresh session.
struct Dialogue {
  TempDir dir;
  TestHost t;
  SessionState state;
  // A reference into t, so it must be declared after t. A copy of a Dialogue would still point at
  // the first one's console.
  TestConsole& console = t.console;

  // The banner goes into the transcript here, before a test starts. A test that compares the
  // transcript exactly must therefore note its length or its text first and compare only what
  // follows.
  explicit Dialogue(std::vector<std::string> arguments = {"gridlog"}) {
    state.arguments = arguments;
    state.argCount = static_cast<std::int16_t>(arguments.size());
    console.strictScript();
    showBanner(console);
  }

  // Records row `row` as it stands when the tool next waits for the driver.
  Dialogue& seeRow(int row, std::vector<std::string>& seen) {
    // The look at the row is queued in the script, so its place among the typed lines decides at
    // which wait it happens. It keeps references to this Dialogue and to `seen`, and both must
    // live until the tool has been run.
    console.then([this, row, &seen] { seen.push_back(console.row(row)); });
    return *this;
  }

  // These four answers go to the initials, the TRACKS directory, the CARS directory and the CFG
  // name, in that order. Queue them last, after the answers for the executable and the run
  // parameters.
  void typeTheRestOfTheEntry() { console.line("ABC").line("TRACKS").line("CARS").line("race.cfg"); }
};

// The tool ends a run by throwing RunEnd. An empty result means the step returned normally; an
// exception of another type passes through and fails the test.
std::optional<RunEnd> runEndOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunEnd& end) {
    return end;
  }
  return std::nullopt;
}

TEST(Banner, FillsRowsOneToFourAndLeavesTheCursorOnRowFive) {
  TestConsole console;
  // The whole screen is filled first, so the empty rows checked below prove that the banner clears
  // what stood there. On a fresh console they would be empty anyway.
  for (int row = 1; row <= TestConsole::rows; ++row) {
    console.moveTo(row, 1);
    console.write(std::string(TestConsole::columns, '#'));
  }
  showBanner(console);
  EXPECT_EQ("GRIDLOG results 1.0 (98-09-10)", console.row(1));
  EXPECT_NE("", console.row(2));
  EXPECT_NE("", console.row(3));
  for (int row = 4; row <= TestConsole::rows; ++row) EXPECT_EQ("", console.row(row)) << row;
  EXPECT_EQ(5, console.cursorRow());
  EXPECT_EQ(1, console.cursorColumn());
  EXPECT_EQ(1, console.clearScreenCount());
}

TEST(AskYesNo, WaitsSilentlyForYOrN) {
  struct Case {
    char expected;
    std::vector<int> keys;
    // True when the script holds one key more than the answer. In the last case six wrong keys are
    // passed over, 'Y' is taken, and the 'n' behind it must stay unread.
    bool keyLeftOver;
  };
  const Case cases[] = {
      {'y', {'y'}, false},
      {'Y', {'Y'}, false},
      {'n', {'n'}, false},
      {'N', {'N'}, false},
      {'Y', {'x', 'j', '\r', ' ', 0x1B, Console::noAnswerKey, 'Y', 'n'}, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // No Dialogue here: without the banner the transcript starts empty and can be compared whole
    // with the question.
    TestHost t;
    SessionState state;
    for (int k : c.keys) t.console.key(k);
    askYesNo(t.host, state, "Are those values OK ? (y/n)");
    EXPECT_EQ(c.expected, state.answerKey);
    // Written once, no line break added, no key echoed.
    EXPECT_EQ("Are those values OK ? (y/n)", t.console.transcript());
    EXPECT_EQ(c.keyLeftOver, !t.console.scriptUsedUp()) << "no key is read after the answer";
  }
}

TEST(EnterParameters, AsksEachValueOnItsRow) {
  Dialogue d;
  d.dir.write("game.exe", std::string());
  std::vector<std::string> row6, row7;
  d.console.line("game.exe");
  // Row 7 is looked at twice, once while the tool waits for the run parameters and once while it
  // waits for the initials. That shows the second prompt replacing the first, which the final
  // screen alone could not show.
  d.seeRow(6, row6).seeRow(7, row7).console.line("-h -f");
  d.seeRow(7, row7).console.line("ABC").line("ZephaTR\\").line("Cars").line("Zepha.CFG");
  enterParameters(d.t.host, d.state);

  EXPECT_EQ((std::vector<std::string>{exePrompt + "game.exe"}), row6);
  EXPECT_EQ((std::vector<std::string>{shown(runParametersPrompt), shown(initialsPrompt)}), row7);
  EXPECT_EQ("", d.console.row(5));
  EXPECT_EQ(exePrompt + "game.exe", d.console.row(6));
  EXPECT_EQ(initialsPrompt + "ABC", d.console.row(7));  // the initials took the run parameters' row
  EXPECT_EQ("", d.console.row(8));
  EXPECT_EQ(tracksPrompt + "ZephaTR\\", d.console.row(9));
  EXPECT_EQ("", d.console.row(10));
  EXPECT_EQ(carsPrompt + "Cars", d.console.row(11));
  EXPECT_EQ("", d.console.row(12));
  EXPECT_EQ(cfgPrompt + "Zepha.CFG", d.console.row(13));
  // The Enter after the CFG name on row 13 leaves the cursor here.
  EXPECT_EQ(14, d.console.cursorRow());

  const Parameters& p = d.state.parameters;
  EXPECT_EQ("game.exe", p.exeName.view());
  EXPECT_EQ("-h -f", p.runParameters.view());
  EXPECT_EQ("ABC", p.initials.view());  // lower-cased later, on both paths
  // workPath ends up with the initials and not with the CFG name, although that is typed last.
  EXPECT_EQ("ABC", d.state.workPath.view());
  // Directories and the race CFG name are taken as typed.
  EXPECT_EQ("ZephaTR\\", p.tracksDir.view());
  EXPECT_EQ("Cars", p.carsDir.view());
  EXPECT_EQ("Zepha.CFG", p.cfgName.view());
  EXPECT_EQ(1, d.state.argCount);
  EXPECT_TRUE(d.console.scriptUsedUp());
}

TEST(EnterParameters, AcceptsAnExistingNameWithExeInItLowerCased) {
  struct Case {
    bool accepted;
    std::string typed;
    // Left empty for a refused name, where the test goes on with game.exe instead.
    std::string stored;
  };
  const Case cases[] = {
      {true, "game.exe", "game.exe"},
      {true, "NASCAR2.EXE", "nascar2.exe"},
      {true, "Capital.exe", "capital.exe"},  // CAPITAL.EXE on the host: found by any case
      {true, "exec.bat", "exec.bat"},        // "exe" anywhere in the name will do
      {true, "exedir", "exedir"},            // a directory passes the existence test
      {true, "GAME\\N2.EXE", "game\\n2.exe"},
      {true, "abcdefghij.exe", "abcdefghij.exe"},  // 14 characters: the field's capacity
      {false, "abcdefghijk.exe", ""},              // 15: refused rather than cut to another name
      {false, "nascar2.com", ""},
      {false, "missing.exe", ""},
      {false, "", ""},
  };
  for (const auto& c : cases) {
    Dialogue d;
    // The refused names abcdefghijk.exe and nascar2.com exist as files too, so the first can fail
    // only by its length and the second only by the absence of "exe" in it. Without the files both
    // would be refused as missing, and the test would prove less.
    for (auto name : {"game.exe", "nascar2.exe", "CAPITAL.EXE", "exec.bat", "GAME/n2.exe", "abcdefghij.exe",
                      "abcdefghijk.exe", "nascar2.com"}) {
      d.dir.write(name, std::string());
    }
    d.dir.makeDir("exedir");
    std::vector<std::string> row8;
    // The run parameters are asked before the name is checked, so "-r" is read even for a name
    // that is then refused.
    d.console.line(c.typed).line("-r");
    // After the refusal the script gives the key the tool waits for, then a good name and new run
    // parameters. The "-h" must replace the "-r" of the first attempt.
    if (!c.accepted) d.seeRow(8, row8).console.key('x').line("game.exe").line("-h");
    d.typeTheRestOfTheEntry();
    enterParameters(d.t.host, d.state);
    EXPECT_TRUE(d.console.scriptUsedUp()) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(c.stored, d.state.parameters.exeName.view()) << c.typed;
      EXPECT_EQ("-r", d.state.parameters.runParameters.view());
      EXPECT_EQ(0, countOf(d.console.transcript(), "was not found")) << c.typed;
    } else {
      // The whole text as typed (lower-cased) on row 8, then one key, then asked again.
      EXPECT_EQ((std::vector<std::string>{refusal(lowerAscii(c.typed))}), row8) << c.typed;
      EXPECT_EQ("game.exe", d.state.parameters.exeName.view());
      EXPECT_EQ("-h", d.state.parameters.runParameters.view());
      EXPECT_EQ(2, countOf(d.console.transcript(), exePrompt));
      EXPECT_EQ("", d.console.row(8)) << "rows 5 to 8 are cleared before the next attempt";
    }
  }
}

TEST(EnterParameters, TakesTheExecutableFromTheCommandLineWithoutAsking) {
  Dialogue d({"gridlog", "GAME.EXE", "-x"});
  d.dir.write("game.exe", std::string());
  // A value set beforehand shows that this path leaves the run parameters alone: neither a
  // question nor the "-x" of the command line changes them.
  d.state.parameters.runParameters = "-saved";
  d.typeTheRestOfTheEntry();
  enterParameters(d.t.host, d.state);
  EXPECT_EQ("game.exe", d.state.parameters.exeName.view());
  EXPECT_EQ("-saved", d.state.parameters.runParameters.view());  // keeps its value
  EXPECT_EQ(3, d.state.argCount);
  EXPECT_EQ(0, countOf(d.console.transcript(), exePrompt));
  EXPECT_EQ(0, countOf(d.console.transcript(), runParametersPrompt));
  EXPECT_EQ("", d.console.row(6));
  EXPECT_EQ(initialsPrompt + "ABC", d.console.row(7));
}

TEST(EnterParameters, RefusesTheCommandLineExecutableOnRowEightThenAsks) {
  struct Case {
    std::string argument;
  };
  // Three reasons for a refusal: no "exe" in the name, no such file, and 17 characters where the
  // field holds 14. The first and the third name exist as files, so a missing file is not what
  // refuses them.
  const Case cases[] = {{"nascar2.com"}, {"missing.exe"}, {"Much-Too-Long.EXE"}};
  for (const auto& c : cases) {
    Dialogue d({"gridlog", c.argument, "-x", "-y"});
    d.dir.write("game.exe", std::string());
    d.dir.write("nascar2.com", std::string());
    d.dir.write("much-too-long.exe", std::string());
    d.state.parameters.runParameters = "-saved";
    std::vector<std::string> row8, row6;
    // The script begins with a key and not with a line, because the argument is refused before
    // anything is asked. Only after that key does the tool ask for the executable.
    d.seeRow(8, row8).console.key(' ').line("game.exe");
    d.seeRow(6, row6).console.line("-typed");
    d.typeTheRestOfTheEntry();
    enterParameters(d.t.host, d.state);
    EXPECT_EQ((std::vector<std::string>{refusal(lowerAscii(c.argument))}), row8) << c.argument;
    EXPECT_EQ((std::vector<std::string>{exePrompt + "game.exe"}), row6);
    // From now on the run behaves as if no argument had been given.
    EXPECT_EQ(1, d.state.argCount);
    EXPECT_EQ("game.exe", d.state.parameters.exeName.view());
    // Once the argument is refused the run parameters are asked too, so the saved value is
    // replaced, unlike on the path where the argument is accepted.
    EXPECT_EQ("-typed", d.state.parameters.runParameters.view());
  }
}

TEST(EnterParameters, AsksAgainForRunParametersThatDoNotFitOnRowSeven) {
  Dialogue d;
  d.dir.write("game.exe", std::string());
  const std::string nineteen = "-h -f -x -y -z -a -b";  // 20 characters
  std::vector<std::string> row7;
  d.console.line("game.exe").line(nineteen);
  // One character fewer is accepted whole, so the limit lies between 19 and 20. The look at row 7
  // comes before this line is typed and must find the bare prompt, without the 20 characters of
  // the first attempt.
  d.seeRow(7, row7).console.line(nineteen.substr(0, 19));
  d.typeTheRestOfTheEntry();
  enterParameters(d.t.host, d.state);
  EXPECT_EQ((std::vector<std::string>{shown(runParametersPrompt)}), row7) << "the row is cleared and asked again";
  EXPECT_EQ(nineteen.substr(0, 19), d.state.parameters.runParameters.view());
  EXPECT_EQ(1, countOf(d.console.transcript(), exePrompt)) << "the executable is not asked again";
  EXPECT_EQ(initialsPrompt + "ABC", d.console.row(7));
}

TEST(EnterParameters, AsksAgainSilentlyUntilThreeInitials) {
  Dialogue d;
  d.dir.write("game.exe", std::string());
  // The first empty line answers the run parameters. The second one is an attempt at the initials
  // and is refused like the two and the four characters.
  d.console.line("game.exe").line("").line("AB").line("ABCD").line("").line("A.C");
  d.console.line("TRACKS").line("CARS").line("race.cfg");
  enterParameters(d.t.host, d.state);
  EXPECT_EQ("A.C", d.state.parameters.initials.view());
  // The attempts stand in the transcript without a gap, which proves that no message is written
  // between them. Cursor moves leave no trace there, so the prompts follow each other directly
  // although they are placed by row.
  const std::string asked = initialsPrompt + "AB\n" + initialsPrompt + "ABCD\n" + initialsPrompt + "\n" +
                            initialsPrompt + "A.C\n" + tracksPrompt;
  EXPECT_NE(std::string::npos, d.console.transcript().find(asked)) << d.console.transcript();
  EXPECT_EQ(initialsPrompt + "A.C", d.console.row(7));
  EXPECT_EQ("", d.console.row(8));
}

// Three typed characters that cannot stand at the start of the results file's name get one
// line on row 8, which stands while the next attempt is typed and goes with it.
TEST(EnterParameters, InitialsThatCannotStandInAFileNameAreAskedAgainWithARowEightLine) {
  struct Case {
    bool refused;
    std::string typed;
    std::string shownAs;
  };
  // The typed texts are three characters long, so only their content can refuse them. The NUL case
  // needs its length given, since the literal would otherwise end at the NUL. Some literals are
  // split because a hex escape takes all hex digits that follow: "\x1bb" in one piece would not be
  // two characters.
  const Case cases[] = {
      // A control character is shown as "\x" and two hex digits: "?" is a character that
      // initials may hold, a backslash is not.
      {true, std::string("a\0c", 3), "a\\x00c"},
      {true,
       "a\x1b"
       "b",
       "a\\x1bb"},
      {true, "a/b", "a/b"},
      {true, "a\\b", "a\\b"},
      {true, "a:b", "a:b"},
      {true, "a b", "a b"},
      {true, " ab", " ab"},
      {true, "a\tb", "a\\x09b"},
      {true,
       "a\x7f"
       "b",
       "a\\x7fb"},
      {true,
       "\xe9"
       "ab",
       "\xe9"
       "ab"},
      {false, "a.c", ""},
      {false, "~!*", ""},
      {false, "a?c", ""},
      {false, "X-1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printableName(c.typed));
    Dialogue d;
    d.dir.write("game.exe", std::string());
    std::vector<std::string> row8;
    d.console.line("game.exe").line("").line(c.typed);
    // For refused initials this look falls on the wait for the next attempt, with the message on
    // row 8, and the second look on the wait for the TRACKS directory, with the row cleared. For
    // accepted initials both looks fall on the wait for the TRACKS directory, so both find an
    // empty row.
    d.seeRow(8, row8);
    if (c.refused) d.console.line("ABC");
    d.seeRow(8, row8);
    d.console.line("TRACKS").line("CARS").line("race.cfg");
    enterParameters(d.t.host, d.state);
    if (c.refused) {
      const std::string line = "'" + c.shownAs + "' cannot stand in a file name: please type three other characters";
      EXPECT_EQ((std::vector<std::string>{line, ""}), row8);
      EXPECT_EQ("ABC", d.state.parameters.initials.view());
      EXPECT_EQ(2, countOf(d.console.transcript(), initialsPrompt));
    } else {
      EXPECT_EQ((std::vector<std::string>{"", ""}), row8);
      EXPECT_EQ(c.typed, d.state.parameters.initials.view());
    }
    EXPECT_EQ(initialsPrompt + (c.refused ? "ABC" : c.typed), d.console.row(7));
    EXPECT_EQ("", d.console.row(8));
  }
}

TEST(EnterParameters, InitialsAreLowerCasedAfterTheEntry) {
  Dialogue d;
  d.dir.write("game.exe", std::string());
  d.console.line("game.exe").line("");
  d.typeTheRestOfTheEntry();
  enterParameters(d.t.host, d.state);
  // The entry itself keeps the letter case; only the separate call to lowerInitials changes it.
  EXPECT_EQ("ABC", d.state.parameters.initials.view());
  lowerInitials(d.state);
  EXPECT_EQ("abc", d.state.parameters.initials.view());
}

TEST(EnterParameters, AsksAgainForDirectoriesAndNamesThatDoNotFit) {
  const std::string dir65(65, 'D');
  const std::string cfg12 = "racecfg1.cfg";
  Dialogue d;
  d.dir.write("game.exe", std::string());
  std::vector<std::string> row9, row13;
  // The directory is tried with 66 characters and then with 65, and the CFG name below with 13 and
  // then 12. Only the shorter one of each pair is taken, and the look between the attempts must
  // find the prompt with the refused text gone.
  d.console.line("game.exe").line("").line("ABC").line(dir65 + "X");
  d.seeRow(9, row9).console.line(dir65).line("CARS").line(cfg12 + "X");
  d.seeRow(13, row13).console.line(cfg12);
  enterParameters(d.t.host, d.state);
  EXPECT_EQ((std::vector<std::string>{shown(tracksPrompt)}), row9);
  EXPECT_EQ((std::vector<std::string>{shown(cfgPrompt)}), row13);
  EXPECT_EQ(dir65, d.state.parameters.tracksDir.view());
  EXPECT_EQ(cfg12, d.state.parameters.cfgName.view());
}

TEST(AskRaceNumber, TakesOneToThirtyTwoAsTheDosConversionReadsIt) {
  struct Case {
    std::int16_t race;
    std::string text;
    std::vector<std::string> lines;
  };
  // The race number is the low 16 bits of a 32-bit conversion, read as signed. 65543 is 65536 + 7
  // and gives 7. 4294967496 is held at 2147483647, whose low 16 bits are all ones, so it gives -1
  // and is refused. Text without leading digits, such as "abc" or an empty line, gives 0, which is
  // out of range as well.
  const Case cases[] = {
      {7, "07", {"7"}},
      {7, "07", {" 7"}},
      {7, "07", {"+7"}},
      {7, "07", {"07abc"}},
      {7, "07", {"0", "33", "-3", "", "abc", "7"}},
      {7, "07", {"65543"}},  // the low 16 bits of the conversion
      {1, "01", {"1"}},
      {12, "12", {"12"}},
      {32, "32", {"32"}},
      {32, "32", {"4294967496", "32"}},  // saturates to -1: asked again
  };
  for (const auto& c : cases) {
    Dialogue d;
    for (const auto& line : c.lines) d.console.line(line);
    askRaceNumber(d.t.host, d.state);
    EXPECT_EQ(c.race, d.state.raceNumber) << c.lines.back();
    // The stored text is made from the number and not from the typing: two digits with a leading
    // zero, so "+7" and "07abc" both give "07". workPath keeps the line as it was typed.
    EXPECT_EQ(c.text, d.state.raceNumberText.view()) << c.lines.back();
    EXPECT_EQ(c.lines.back(), d.state.workPath.view());
    EXPECT_EQ(static_cast<int>(c.lines.size()), countOf(d.console.transcript(), raceNumberPrompt));
    EXPECT_EQ(raceNumberPrompt + c.lines.back(), d.console.row(5)) << "asked again on row 5";
    EXPECT_EQ("", d.console.row(6));
    EXPECT_EQ(6, d.console.cursorRow());
  }
}

TEST(ChooseEventConfig, TakesCfgDatWithoutAsking) {
  for (auto present : {"cfg.dat", "CFG.DAT"}) {
    Dialogue d;
    d.dir.write(present, std::string("event"));
    // A second event file lies beside it, to show that cfg.dat is taken whatever else is there.
    d.dir.write("01pocono.dat", std::string("another event"));
    const std::string before = d.console.transcript();
    chooseEventConfig(d.t.host, d.state);
    EXPECT_EQ("cfg.dat", d.state.eventConfigName.view()) << present;
    EXPECT_EQ(before, d.console.transcript()) << "nothing is written";
    // The script is empty, so a read of any kind would meet the end of the input and be counted
    // here.
    EXPECT_EQ(0, d.console.endOfInputReads()) << "nothing is read";
  }
}

TEST(ChooseEventConfig, AppendsDatToTheTypedNameAndLowerCasesIt) {
  struct Case {
    std::string expected;  // empty: not found
    std::string typed;
    std::string present;
  };
  const Case cases[] = {
      {"01pocono.dat", "01POCONO", "01pocono.dat"},
      {"01pocono.dat", "01pocono", "01POCONO.DAT"},
      {"", "01pocono.dat", "01pocono.dat"},  // becomes 01pocono.dat.dat
      {"", "01pocono", "01pocono.txt"},
      {"", "longname1", "longname1.da"},  // longname1.dat passes 12: never cut to a file that exists
      {"", "", "other.dat"},
  };
  for (const auto& c : cases) {
    Dialogue d;
    d.dir.write(c.present, std::string("event"));
    const auto typedAt = d.console.transcript().size();
    d.console.line(c.typed);
    auto end = runEndOf([&] { chooseEventConfig(d.t.host, d.state); });
    // The message must show the full name even where it is too long to be stored: "longname1"
    // gives the 13 characters of "longname1.dat".
    const std::string name = lowerAscii(c.typed + ".dat");
    const std::string asked = eventConfigPrompt + c.typed + "\n";
    if (!c.expected.empty()) {
      EXPECT_FALSE(end) << c.typed;
      EXPECT_EQ(c.expected, d.state.eventConfigName.view());
      EXPECT_EQ(asked, d.console.transcript().substr(typedAt));
    } else {
      // ASSERT and not EXPECT, because the lines below read through `end`, which must hold a
      // value.
      ASSERT_TRUE(end) << c.typed;
      EXPECT_EQ(1, end->status);
      // The end of the input also gives status 1, so only the cause tells a missing config file
      // from a driver who is gone.
      EXPECT_EQ(RunEnd::Cause::finished, end->cause);
      EXPECT_EQ(asked + "Sorry, '" + name + "' config file was not found in current directory\n" +
                    "Please check the filenames and run the util again\n",
                d.console.transcript().substr(typedAt));
    }
  }
}

TEST(AskDivision, AsksAgainOnRowTwelveAndKeepsTheKeysCase) {
  struct Case {
    char expected;
    std::string keys;
  };
  const Case cases[] = {
      {'G', "G"}, {'g', "g"}, {'L', "L"}, {'l', "l"}, {'g', "xqR g"}, {'L', "\x1bL"},
  };
  for (const auto& c : cases) {
    Dialogue d;
    d.console.clearScreen();
    // Both rows are filled so that the checks below can tell a row that was cleared from one that
    // was only written over.
    for (int row : {12, 13}) {
      d.console.moveTo(row, 1);
      d.console.write(std::string(TestConsole::columns, '#'));
    }
    const auto askedAt = d.console.transcript().size();
    d.console.keys(c.keys);
    askDivision(d.t.host, d.state);
    EXPECT_EQ(c.expected, d.state.divisionKey) << c.keys;
    std::string asked;
    // The prompt is written once for each key read, the accepted one included: "xqR g" holds five
    // keys and gives five prompts.
    for (std::size_t i = 0; i < c.keys.size(); ++i) asked += divisionFirstRow + "\n" + divisionSecondRow;
    EXPECT_EQ(asked, d.console.transcript().substr(askedAt)) << "no key is echoed";
    EXPECT_EQ(divisionFirstRow, d.console.row(12));
    // Only row 12 is cleared: the prompt's second row is written over what stood there.
    EXPECT_EQ(divisionSecondRow + std::string(TestConsole::columns - divisionSecondRow.size(), '#'), d.console.row(13));
  }
}

TEST(AskSession, QualifyingOrRaceOnRowSixteen) {
  struct Case {
    std::int16_t expected;
    std::string keys;
  };
  const Case cases[] = {
      {0, "q"}, {0, "Q"}, {1, "r"}, {1, "R"}, {1, "xgLr"}, {0, "\rQ"},
  };
  for (const auto& c : cases) {
    Dialogue d;
    // Neither of the two valid results, so a 0 for qualifying must have been stored by the call
    // and cannot be left over from before.
    d.state.sessionKind = 7;
    d.console.keys(c.keys);
    askSession(d.t.host, d.state);
    EXPECT_EQ(c.expected, d.state.sessionKind) << c.keys;
    // A wrong key brings the prompt again, so there are as many prompts as keys: "xgLr" gives
    // four. The division's keys g and L are wrong keys here.
    EXPECT_EQ(static_cast<int>(c.keys.size()), countOf(d.console.transcript(), sessionPrompt));
    EXPECT_EQ(shown(sessionPrompt), d.console.row(16));
  }
}

TEST(Prompts, TheEndOfInputEndsTheRunAtEveryWait) {
  using Step = std::function<void(Host&, SessionState&)>;
  struct Case {
    std::string where;
    std::vector<std::string> lines;  // typed before the input ends ("#k" is the key k)
    Step step;
    std::vector<std::string> arguments = {"gridlog"};
  };
  // The lines of a case lead the tool up to the wait it names, and the script ends there. An empty
  // string is a bare Enter, so {"nascar2.com", ""} answers the name and the run parameters and
  // stops at the key after the refusal.
  const Case cases[] = {
      {"yes/no", {}, [](Host& h, SessionState& s) { askYesNo(h, s, "?"); }},
      {"yes/no after a wrong key", {"#x"}, [](Host& h, SessionState& s) { askYesNo(h, s, "?"); }},
      {"executable", {}, enterParameters},
      {"run parameters", {"game.exe"}, enterParameters},
      {"run parameters asked again", {"game.exe", std::string(20, 'p')}, enterParameters},
      {"key after a refusal", {"nascar2.com", ""}, enterParameters},
      {"key after a command line refusal", {}, enterParameters, {"gridlog", "nascar2.com"}},
      {"initials", {"game.exe", ""}, enterParameters},
      {"initials asked again", {"game.exe", "", "AB"}, enterParameters},
      {"TRACKS directory", {"game.exe", "", "ABC"}, enterParameters},
      {"CARS directory", {"game.exe", "", "ABC", "TRACKS"}, enterParameters},
      {"CFG name", {"game.exe", "", "ABC", "TRACKS", "CARS"}, enterParameters},
      {"race number", {}, askRaceNumber},
      {"race number asked again", {"33"}, askRaceNumber},
      {"event config name", {}, chooseEventConfig},
      {"division", {}, askDivision},
      {"division after a wrong key", {"#x"}, askDivision},
      {"session", {}, askSession},
      {"session after a wrong key", {"#G"}, askSession},
  };
  for (const auto& c : cases) {
    Dialogue d(c.arguments);
    // game.exe lets the cases reach the later prompts, while nascar2.com is there to be refused
    // for its name. There is no cfg.dat, so chooseEventConfig has to ask.
    d.dir.write("game.exe", std::string());
    d.dir.write("nascar2.com", std::string());
    for (const auto& entry : c.lines) {
      if (entry.size() == 2 && entry[0] == '#') {
        // The cast keeps a character above 0x7F from becoming a negative key number where char is
        // signed.
        d.console.key(static_cast<unsigned char>(entry[1]));
      } else {
        d.console.line(entry);
      }
    }
    auto end = runEndOf([&] { c.step(d.t.host, d.state); });
    ASSERT_TRUE(end) << c.where;
    EXPECT_EQ(RunEnd::Cause::endOfInput, end->cause) << c.where;
    EXPECT_EQ(1, end->status) << c.where;
    // Exactly one read may meet the end. A loop that asked again after it would count more, and
    // with a real closed input it would never stop.
    EXPECT_EQ(1, d.console.endOfInputReads()) << c.where << ": read on after the end";
  }
}

}  // namespace
}  // namespace gridlog::testing
