// The race briefing, the results file name and the announcement before the game runs.
#include "results/briefing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "results/banner.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

// The rows of the briefing: the banner leaves the cursor on row 5, and the welcome line's two
// line breaks leave rows 5 and 6 empty.
constexpr int welcomeRow = 7;
constexpr int lapsRow = 8;
constexpr int weatherRow = 9;
constexpr int windRow = 10;

// An event as the intake leaves it: track "oval", 200 laps, 50 percent, 85.5 degrees, wind
// 15 mph from the North.
SessionState briefedState() {
  SessionState state;
  state.header.trackName = "oval";
  state.laps = 200;
  RaceSettings& s = state.raceSettings;
  // The percentage is a whole number, but temperature and wind speed are held in tenths: 855 is
  // 85.5 degrees and 150 is 15 mph.
  s.setU32At(RaceSettings::racePercentAt, 50);
  s.setU32At(RaceSettings::temperatureAt, 855);
  // A full circle is 256 steps counted from East towards North, so a quarter of it, 64, is North.
  s.setWindDirection(64);
  s.setU32At(RaceSettings::windSpeedAt, 150);
  return state;
}

TEST(Briefing, ShowsTheBannerAgainThenTheFourLinesAndWaitsFiveSeconds) {
  TestHost t;
  // Text is put on the screen first so that the row checks below would show it if the briefing did
  // not clear the screen.
  t.console.write("what the dialogue left on the screen");
  SessionState state = briefedState();
  showBriefing(t.host, state);

  EXPECT_EQ(1, t.console.clearScreenCount());
  EXPECT_EQ(titleLine.view(), t.console.row(1));
  EXPECT_EQ("", t.console.row(5));
  EXPECT_EQ("", t.console.row(6));
  EXPECT_EQ("Welcome to 'OVAL' track, where we will compete in a '50 percent' race", t.console.row(welcomeRow));
  EXPECT_EQ("of '200' laps (which means '100' laps)", t.console.row(lapsRow));
  EXPECT_EQ("with the weather of '85' degrees", t.console.row(weatherRow));
  EXPECT_EQ("and winds from the 'North' at '15' mph", t.console.row(windRow));
  // The fourth line ends with a line break, which takes the cursor from row 10 to the start of row
  // 11.
  EXPECT_EQ(11, t.console.cursorRow());
  EXPECT_EQ(1, t.console.cursorColumn());
  EXPECT_EQ(std::vector<int>{5}, t.sleeper.pauses_s);
  // 50 percent of 200 laps; the briefing also leaves the figure in the session state, not just on
  // the screen.
  EXPECT_EQ(100, state.effectiveLaps);

  // The four lines follow the banner with nothing else between them.
  const std::string& out = t.console.transcript();
  std::string lines =
      "\n\nWelcome to 'OVAL' track, where we will compete in a '50 percent' race\n"
      "of '200' laps (which means '100' laps)\n"
      "with the weather of '85' degrees\n"
      "and winds from the 'North' at '15' mph\n";
  ASSERT_GE(out.size(), lines.size());
  // Only the tail of the transcript is compared, since the banner comes before it. The length is
  // asserted first because the subtraction would wrap on a shorter text.
  EXPECT_EQ(lines, out.substr(out.size() - lines.size()));
}

TEST(Briefing, UpperCasesTheTrackNameInPlaceForTheRestOfTheRun) {
  TestHost t;
  SessionState state = briefedState();
  // Mixed case, a digit and a hyphen: the letters change and the other two must stay as they are.
  state.header.trackName = "Oval-2b";
  showBriefing(t.host, state);
  EXPECT_EQ("OVAL-2B", state.header.trackName.str());
  EXPECT_EQ("Welcome to 'OVAL-2B' track, where we will compete in a '50 percent' race", t.console.row(welcomeRow));
}

TEST(Briefing, FourteenCharacterTrackAtOneHundredPercentFillsTheRowExactly) {
  TestHost t;
  SessionState state = briefedState();
  state.header.trackName = "abcdefghijklmn";
  state.raceSettings.setU32At(RaceSettings::racePercentAt, 100);
  showBriefing(t.host, state);
  // The fixed words take 55 characters, the name 14 and "100 percent" 11, which makes 80. The line
  // break that follows must not leave an empty row, so the laps line is still expected on row 8.
  EXPECT_EQ(80u, t.console.row(welcomeRow).size());
  EXPECT_EQ("of '200' laps (which means '200' laps)", t.console.row(lapsRow));
}

// Every number of the briefing is shown as a signed 16-bit decimal; laps is taken unsigned for
// the effective laps, the product kept modulo 2^32 and the quotient truncated.
struct LapsCase {
  // Looked for as a part of the welcome line, while lapsLine must match its whole row.
  const char* welcome;
  const char* lapsLine;
  // All 32 bits enter the product, but only the low 16 are shown: 100000 leaves 34464, which reads
  // as -31072.
  std::uint32_t racePercent;
  std::uint16_t laps;
};

TEST(Briefing, PercentAndLapsLines) {
  // For 100000 percent of 50000 laps the product 5000000000 is cut to 705032704, a hundredth of
  // that is 7050327, and its low 16 bits, 37975, read as -27561. For 33 percent of 10 laps, 330 /
  // 100 gives 3, padded with blanks to three places.
  const LapsCase cases[] = {
      {"'50 percent'", "of '200' laps (which means '100' laps)", 50, 200},
      {"'33 percent'", "of '10' laps (which means '  3' laps)", 33, 10},
      {"'100 percent'", "of '-1' laps (which means ' -1' laps)", 100, 0xFFFF},
      {"'50 percent'", "of '200' laps (which means '100' laps)", 65536 + 50, 200},
      {"'-1 percent'", "of '200' laps (which means '23590' laps)", 0xFFFFFFFF, 200},
      {"'-25536 percent'", "of '-25536' laps (which means '9216' laps)", 40000, 40000},
      {"'-31072 percent'", "of '-15536' laps (which means '-27561' laps)", 100000, 50000},
      {"'0 percent'", "of '200' laps (which means '  0' laps)", 0, 200},
      {"'1 percent'", "of '99' laps (which means '  0' laps)", 1, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.racePercent) + " percent of " + std::to_string(c.laps));
    TestHost t;
    SessionState state = briefedState();
    state.raceSettings.setU32At(RaceSettings::racePercentAt, c.racePercent);
    // The state holds laps as a signed number, so 0xFFFF goes in as -1 and the briefing has to
    // take it back as 65535.
    state.laps = static_cast<std::int16_t>(c.laps);
    showBriefing(t.host, state);
    EXPECT_NE(std::string::npos, t.console.row(welcomeRow).find(c.welcome)) << t.console.row(welcomeRow);
    EXPECT_EQ(c.lapsLine, t.console.row(lapsRow));
  }
}

struct TenthsCase {
  const char* expected;
  std::uint32_t tenths;
};

TEST(Briefing, TemperatureInWholeDegrees) {
  // The tenths are divided as an unsigned 32-bit number and the quotient is then cut to 16 bits.
  // 656215 gives 65621, which shows as 85, and 327680 gives 32768, which shows as -32768. The 9
  // checks that a part of a degree is dropped, not rounded.
  const TenthsCase cases[] = {
      {"with the weather of '85' degrees", 855},
      {"with the weather of '0' degrees", 9},
      {"with the weather of '85' degrees", 65536 * 10 + 855},
      {"with the weather of '-32768' degrees", 327680},
      {"with the weather of '-26215' degrees", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenths);
    TestHost t;
    SessionState state = briefedState();
    state.raceSettings.setU32At(RaceSettings::temperatureAt, c.tenths);
    showBriefing(t.host, state);
    EXPECT_EQ(c.expected, t.console.row(weatherRow));
  }
}

struct WindCase {
  const char* expected;
  std::uint8_t direction;
  std::uint32_t speedTenths;
};

TEST(Briefing, WindDirectionAndSpeed) {
  // Each of the eight names covers 32 steps, so the cases sit on the edges: 31 is still East and
  // 32 is already North-East. The speed is cut as the temperature is: 99 gives 9, and 655359 gives
  // 65535, shown as -1.
  const WindCase cases[] = {
      {"and winds from the 'East' at '9' mph", 0, 99},
      {"and winds from the 'East' at '15' mph", 31, 150},
      {"and winds from the 'North-East' at '15' mph", 32, 150},
      {"and winds from the 'North' at '15' mph", 64, 150},
      {"and winds from the 'North-West' at '15' mph", 127, 150},
      {"and winds from the 'West' at '15' mph", 128, 150},
      {"and winds from the 'South-West' at '15' mph", 191, 150},
      {"and winds from the 'South' at '15' mph", 192, 150},
      {"and winds from the 'South-East' at '0' mph", 255, 0},
      {"and winds from the 'South-East' at '-1' mph", 224, 655350 + 9},
  };
  for (const auto& c : cases) {
    // Without the cast the byte would be traced as a character instead of a number.
    SCOPED_TRACE(static_cast<int>(c.direction));
    TestHost t;
    SessionState state = briefedState();
    state.raceSettings.setWindDirection(c.direction);
    state.raceSettings.setU32At(RaceSettings::windSpeedAt, c.speedTenths);
    showBriefing(t.host, state);
    EXPECT_EQ(c.expected, t.console.row(windRow));
  }
}

struct NameCase {
  const char* expected;
  // At most three characters go into the name, and fewer are not padded: "ab" gives "abr01g5.stn".
  const char* initials;
  // In these cases 0 puts a "q" after the initials and 1 puts an "r".
  std::int16_t sessionKind;
  const char* raceNumberText;
  // Either case of the key must give the same lower-case letter in the file name.
  char divisionKey;
};

TEST(ResultsFileName, BuiltFromInitialsSessionRaceAndDivision) {
  const NameCase cases[] = {
      {"abcq07g5.stn", "abc", 0, "07", 'G'},   {"abcq07g5.stn", "abc", 0, "07", 'g'},
      {"xyzr12l5.stn", "xyz", 1, "12", 'l'},   {"xyzr12l5.stn", "xyz", 1, "12", 'L'},
      {"abcr32l5.stn", "abcde", 1, "32", 'L'},  // a hand-edited parameters file: three initials only
      {"abcq01g5.stn", "abcd", 0, "01", 'G'},  {"abr01g5.stn", "ab", 1, "01", 'g'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    SessionState state;
    state.parameters.initials = c.initials;
    state.sessionKind = c.sessionKind;
    state.raceNumberText = c.raceNumberText;
    state.divisionKey = static_cast<unsigned char>(c.divisionKey);
    makeResultsFileName(state);
    EXPECT_EQ(c.expected, state.resultsFileName.str());
  }
}

// The whole transcript is compared with this text, line breaks included, so any change to the
// announcement has to be made here too.
constexpr const char* announcementFor_abcr07g5 =
    "\n\nNow: the Nascar 2 will be executed, run you session, and after it\n"
    "save the results according to the naming convention\n"
    "then exit the game, and results will be stored for you\n\n"
    "Remember - your result filename MUST be: 'abcr07g5.stn' !!!!\n\n"
    "Have a great race !!!\n\n";

// Records, at every wait, whether the previous results file is still there.
class WatchingSleeper final : public Sleeper {
 public:
  void sleep(int pause_s) override {
    pauses_s.push_back(pause_s);
    // The bare name is looked up in the current directory, which the test's TempDir has entered.
    // Fresh listings make each wait see the directory as it is at that moment.
    fileThere.push_back(files::exists("abcr07g5.stn", FreshListings()));
  }
  std::vector<int> pauses_s;
  // Filled together with pauses_s, so the same index in both belongs to the same wait.
  std::vector<bool> fileThere;
};

TEST(Announcement, NoPreviousResultsFileMeansNoMessageAndNoExtraWait) {
  TempDir dir;
  // The name differs from the expected one in a single character, so a deletion that matched too
  // loosely would be noticed.
  dir.write("abcr07g4.stn", std::string("another division's results"));
  TestHost t;
  SessionState state;
  state.resultsFileName = "abcr07g5.stn";
  announceSession(t.host, state);
  EXPECT_EQ(announcementFor_abcr07g5, t.console.transcript());
  EXPECT_EQ(std::vector<int>{3}, t.sleeper.pauses_s);
  EXPECT_TRUE(dir.exists("abcr07g4.stn"));
}

TEST(Announcement, PreviousResultsFileIsDeletedAfterItsMessageAndThreeMoreSeconds) {
  // The file must be found in whatever case it was saved, also where the file system tells the
  // cases apart.
  for (const char* leftOver : {"abcr07g5.stn", "ABCR07G5.STN", "AbCr07g5.sTn"}) {
    SCOPED_TRACE(leftOver);
    // Made anew for each spelling, so that no file from the pass before can answer for this one.
    TempDir dir;
    dir.write(leftOver, std::string("last week's results"));
    TestConsole console;
    WatchingSleeper sleeper;
    FakeHostQuery query;
    PlayingLauncher launcher;
    // Put together by hand because TestHost has a CountingSleeper built in, and this test needs
    // the sleeper that looks at the directory.
    Host host{console, sleeper, query, launcher};
    SessionState state;
    state.resultsFileName = "abcr07g5.stn";
    announceSession(host, state);
    EXPECT_EQ(
        std::string(announcementFor_abcr07g5) + "\nI'm sorry but the previous abcr07g5.stn file will be deleted !\n",
        console.transcript());
    // The first wait follows the announcement and the second the deletion message; without an old
    // file only the first takes place.
    EXPECT_EQ((std::vector<int>{3, 3}), sleeper.pauses_s);
    // The driver reads the message before the file goes.
    EXPECT_EQ((std::vector<bool>{true, true}), sleeper.fileThere);
    // Asks for the spelling that was laid, since the lower-case name could be absent on a
    // case-sensitive file system even with the file still there.
    EXPECT_FALSE(dir.exists(leftOver));
  }
}

}  // namespace
}  // namespace gridlog::testing
