// event make's warnings, on real files: what the format allows but a driver would stumble on is
// named on standard error before the event config file goes out (exit status 0), and refused
// with --strict (exit status 2, nothing written). A field named twice in a description is an
// error named by its JSON path, in an event and in a season.
#include <gtest/gtest.h>

#include <string>

#include "testing/rd_run.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

// A description whose values the case sets; the track text is inline.
std::string description(const std::string& trackText, const std::string& trackName, const std::string& racePercent,
                        const std::string& temperature, const std::string& windSpeed) {
  // The values are pasted into the JSON as they stand. Numbers come as text so that a case can
  // give any value, and trackText must already be escaped for JSON: "\\r\\n" in a case reaches the
  // file as \r\n and becomes a line end only when the description is parsed. A bare quote in
  // either text would break the description.
  return R"({"trackName": ")" + trackName + R"(", "trackTextInline": ")" + trackText +
         R"(", "fieldListName": "GN.LST", "racePercent": )" + racePercent + R"(, "temperature": )" + temperature +
         R"(, "windDirection": 64, "windSpeed": )" + windSpeed +
         R"(, "cfgValueAt0": 0, "cfgValueAt8": 0, "cfgValueAt21": 0, "cfgValueAt25": 0, "cfgValueAt33": 0,
           "cfgValueAt37": 0, "cars": [{"setupValues": [1, 2, 3, 4, 5, 6, 7, 8]}]})";
}

TEST(RdEventWarnings, EachIsNamedBeforeTheFileGoesOutAndStrictRefusesIt) {
  const std::string ev = "gridlog-rd: warning: ev.json: ";
  struct Case {
    std::string expectedWarning;  // empty: none
    // In the order of description()'s parameters. All are strings, so two swapped values would
    // still compile.
    std::string trackText, trackName, racePercent, temperature, windSpeed;
  };
  // Values sit on or just past a bound where there is one: temperature 1340 and windSpeed 1000
  // pass, windSpeed 1001 warns and is worded in whole mph, 100 for 100.1. The race length is
  // rounded down: 1 percent of 50 laps is half a lap, so the briefing gives 0. Some expected texts
  // stop before the end of the message, which is enough because they are searched for, not
  // compared whole.
  const Case cases[] = {
      {"", "LAPS 200\\r\\n", "OVAL", "50", "855", "150"},
      {"", "LAPS 200\\r\\n", "OVAL", "100", "1340", "1000"},  // the bounds themselves
      {ev + "the briefing gives the track 0 laps: the track text needs a line with \"LAPS\" (in capitals) and a "
            "number above 0\n",
       "laps 53\\r\\n", "OVAL", "50", "855", "150"},
      {ev + "the briefing gives the track -5 laps", "LAPS -5\\r\\n", "OVAL", "50", "855", "150"},
      {ev + "the briefing gives a race of 0 laps (1 percent of 50)\n", "LAPS 50\\r\\n", "OVAL", "1", "855", "150"},
      {ev + "racePercent 0: a race is 1 to 100 percent of the track's laps\n", "LAPS 200\\r\\n", "OVAL", "0", "855",
       "150"},
      {ev + "racePercent 101: a race is 1 to 100 percent", "LAPS 200\\r\\n", "OVAL", "101", "855", "150"},
      {ev + "temperature 40000 (4000 degrees): more than 1340 tenths, hotter than any air ever measured\n",
       "LAPS 200\\r\\n", "OVAL", "50", "40000", "150"},
      {ev + "windSpeed 1001 (100 mph): more than 1000 tenths, a wind no race is run in\n", "LAPS 200\\r\\n", "OVAL",
       "50", "855", "1001"},
      {ev + "a briefing line has 83 columns, more than the driver's screen's 80: Welcome to 'ABCDEFGHIJKLMN' track",
       "LAPS 200\\r\\n", "ABCDEFGHIJKLMN", "32768", "855", "150"},  // shown as '-32768 percent'
  };
  for (const auto& c : cases) {
    // The cases without a warning have no text to be told apart by, so their temperature, 855 or
    // 1340, labels them.
    SCOPED_TRACE(c.expectedWarning.empty() ? c.temperature : c.expectedWarning);
    TempDir dir;
    dir.write("ev.json", description(c.trackText, c.trackName, c.racePercent, c.temperature, c.windSpeed));
    auto made = runRdTool({"event", "make", "ev.json", "-o", "cfg.dat"});
    EXPECT_EQ(0, made.status) << made.err;
    EXPECT_TRUE(dir.exists("cfg.dat"));
    if (c.expectedWarning.empty()) {
      // Only the word is looked for, since a successful run may still report on standard error
      // what it wrote.
      EXPECT_EQ(std::string::npos, made.err.find("warning")) << made.err;
    } else {
      // A search, because one description can earn several warnings: racePercent 32768 is above
      // 100 as well as making the briefing line too wide.
      EXPECT_NE(std::string::npos, made.err.find(c.expectedWarning)) << made.err;
    }

    // A second directory, so that the cfg.dat of the run without --strict can't pass for one
    // written here. Both runs use bare file names, so they depend on the newest TempDir being
    // where such names are looked up.
    TempDir strictDir;
    strictDir.write("ev.json", description(c.trackText, c.trackName, c.racePercent, c.temperature, c.windSpeed));
    auto strict = runRdTool({"event", "make", "ev.json", "-o", "cfg.dat", "--strict"});
    // Without a warning --strict changes nothing: status 0 and the file is there.
    EXPECT_EQ(c.expectedWarning.empty() ? 0 : 2, strict.status) << strict.err;
    EXPECT_EQ(c.expectedWarning.empty(), strictDir.exists("cfg.dat"));
    if (!c.expectedWarning.empty()) {
      // The refusal speaks of "the warnings above", so the warning itself must still be printed.
      EXPECT_NE(std::string::npos, strict.err.find(c.expectedWarning)) << strict.err;
      EXPECT_NE(std::string::npos,
                strict.err.find("gridlog-rd: ev.json: nothing is written: --strict refuses the warnings above\n"))
          << strict.err;
    }
  }
}

TEST(RdEventWarnings, AFieldNamedTwiceIsAnErrorAtItsPath) {
  const std::string twice = "named twice in one object: a second value would silently replace the first\n";
  TempDir dir;
  std::string d = description("LAPS 200\\r\\n", "OVAL", "50", "855", "150");
  struct Case {
    std::string expectedPath;
    std::string text;
  };
  // Must match description()'s output to the letter, spaces and comma included. If it were not
  // found, find would give npos and replace would throw std::out_of_range.
  const std::string once = R"("racePercent": 50,)";
  // The first case puts a second racePercent, 100, right after the 50. The second inserts a list
  // of zeros before the real setupValues, replacing no characters, and shows that the path carries
  // the index of the car.
  const Case cases[] = {
      {"racePercent", std::string(d).replace(d.find(once), once.size(), once + R"( "racePercent": 100,)")},
      {"cars[0].setupValues",
       std::string(d).replace(d.find(R"("setupValues")"), 0, R"("setupValues": [0, 0, 0, 0, 0, 0, 0, 0], )")},
  };
  for (const auto& c : cases) {
    dir.write("ev.json", c.text);
    auto made = runRdTool({"event", "make", "ev.json", "-o", "cfg.dat"});
    EXPECT_EQ(2, made.status);
    // Compared whole: the error is the only thing on standard error, with no warning beside it.
    EXPECT_EQ("gridlog-rd: ev.json: " + c.expectedPath + ": " + twice, made.err);
    EXPECT_FALSE(dir.exists("cfg.dat"));
  }
  // A season's description is read by the same rule.
  dir.write("season.json", std::string(R"({"league": "L", "season": "1998", "drivers": [],
    "races": [{"race": 1, "name": "A", "event": "r1.dat", "name": "B"}]})"));
  // The two names in the race have another field between them, so the repeat is found without the
  // fields being neighbours.
  auto season = runRdTool({"season", "show", "season.json"});
  EXPECT_EQ(2, season.status);
  EXPECT_NE(std::string::npos, season.err.find("races[0].name: " + twice)) << season.err;
}

}  // namespace
}  // namespace gridlog::testing
