// gridlog-rd season show over a small season laid out in a temporary directory: two races
// with their event config files, a roster of three drivers, and a package for each verdict.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "format/event_config_format.h"
#include "format/race_cfg_patch.h"
#include "format/results_package.h"
#include "platform/whole_files.h"
#include "rd/season.h"
#include "rd/season_writers.h"
#include "testing/columns_setting.h"
#include "testing/game_dir.h"
#include "testing/rd_run.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using Json = nlohmann::ordered_json;
namespace fmt = event_format;
namespace pkg = package_format;

// Race 1 at the oval, race 2 at Daytona in another weather.
fmt::EventConfig ovalEvent() { return GameDir::sampleEvent(); }
fmt::EventConfig daytonaEvent() {
  fmt::EventConfig e = GameDir::sampleEvent();
  e.trackName = "DAYTONA";
  e.raceSettings.setU32At(RaceSettings::temperatureAt, 655);
  e.raceSettings.setWindDirection(200);
  return e;
}

struct Sent {
  std::uint8_t race = 1;
  char divisionKey = 'G';
  std::uint8_t sessionKind = 1;
  std::string initials = "abc";
  std::uint8_t verifyFlag = 0;
  std::string results = "P1 x";  // another run of the session saves other results
};

// A package as the tool writes it after a session run with `event` (a 120-byte race CFG file
// patched by the event, car 0's text "driver 0").
pkg::Package packageOf(const Sent& s, const fmt::EventConfig& event) {
  pkg::Package p;
  p.head.raceNumber = s.race;
  p.head.divisionKey = static_cast<std::uint8_t>(s.divisionKey);
  p.head.sessionKind = s.sessionKind;
  p.head.carCount = event.carCount;
  std::copy(s.initials.begin(), s.initials.end(), p.head.initials.begin());
  p.head.trackName = event.trackName;
  p.results.assign(s.results.begin(), s.results.end());
  p.raceCfg = GameDir::sampleRaceCfg();
  patchRaceCfgBytes(p.raceCfg, event.raceSettings);
  std::string text = "driver 0";
  p.trailer.verifyFlag = s.verifyFlag;
  p.trailer.firstText.assign(text.begin(), text.end());
  p.trailer.byteAt28 = 7;
  return p;
}
Bytes packageFor(const Sent& s, const fmt::EventConfig& event) { return pkg::encode(packageOf(s, event)); }

constexpr const char* seasonText = R"({
  "league": "Test League", "season": "1998",
  "races": [
    {"race": 1, "name": "Oval & Co", "event": "events/e1.dat", "divisions": ["g"], "sessions": ["q", "r"]},
    {"race": 2, "name": "Daytona", "event": "events/e2.dat", "sessions": ["r"]}
  ],
  "drivers": [
    {"initials": "abc", "name": "Ann  Archer", "division": "g"},
    {"initials": "BCD", "name": "Ben Baxter", "division": "g"},
    {"initials": "cde", "name": "Cal <\"Cal\"> Cooper", "division": "l"}
  ]
})";

struct Planted {
  std::vector<std::string> expectedVerdicts;
  std::string file;
};

// Every verdict at least once, and a package with several.
const std::vector<Planted>& planted() {
  static const std::vector<Planted> cases = {
      {{"unknown session"}, "abcq02g5.res"},
      {{"clean"}, "abcq01g5.res"},
      {{"flagged", "mismatched"}, "abcr01g5.res"},
      {{"unknown race"}, "abcr09g5.res"},
      {{"duplicate"}, "again/bcdq01g5.res"},
      {{"misnamed"}, "b\xC3\xA9n.res"},
      {{"duplicate"}, "bcdq01g5.res"},
      {{"wrong division"}, "cder01l5.res"},
      {{"wrong division"}, "cder02g5.res"},
      {{"malformed"}, "cut.res"},
      {{"malformed"}, "empty.res"},
      {{"malformed"}, "folder.res"},
      {{"ambiguous"}, "look.res"},
      {{"unknown driver", "misnamed"}, "sub/XYZ.RES"},
      {{"unknown driver"}, "xyzr02g5.res"},
  };
  return cases;
}

// The season's folder: season.json, its events in events/, and the planted packages.
void writeSeason(const TempDir& dir) {
  dir.write("season.json", std::string(seasonText));
  dir.write("events/e1.dat", fmt::encode(ovalEvent()));
  dir.write("events/e2.dat", fmt::encode(daytonaEvent()));
  auto oval = ovalEvent();
  auto daytona = daytonaEvent();
  dir.write("abcq01g5.res", packageFor({1, 'g', 0, "abc"}, oval));
  dir.write("abcr01g5.res", packageFor({1, 'G', 1, "abc", 1}, daytona));  // wrong event, tampered car
  dir.write("abcq02g5.res", packageFor({2, 'G', 0, "abc"}, daytona));     // race 2 runs no qualifying
  dir.write("abcr09g5.res", packageFor({9, 'G', 1, "abc"}, oval));
  dir.write("bcdq01g5.res", packageFor({1, 'G', 0, "bcd"}, oval));
  dir.write("again/bcdq01g5.res", packageFor({1, 'G', 0, "bcd", 0, "P2 y"}, oval));  // run again
  // A name with bytes above 0x7F (an accent in UTF-8, which a Windows name can hold as well):
  // each byte stands as its Latin-1 character in the JSON, the CSV and the page, as \xNN on
  // the terminal.
  dir.write("b\xC3\xA9n.res", packageFor({2, 'G', 1, "bcd"}, daytona));
  dir.write("cder01l5.res", packageFor({1, 'L', 1, "cde"}, oval));     // race 1 runs division g only
  dir.write("cder02g5.res", packageFor({2, 'G', 1, "cde"}, daytona));  // the roster has him in l
  dir.write("xyzr02g5.res", packageFor({2, 'G', 1, "xyz"}, daytona));
  dir.write("sub/XYZ.RES", packageFor({1, 'G', 0, "xyz"}, oval));
  Bytes whole = packageFor({1, 'G', 1, "bcd"}, oval);
  dir.write("cut.res", Bytes(whole.begin(), whole.end() - 3));
  dir.write("empty.res", Bytes{});
  dir.makeDir("folder.res");
  // The game left bytes at the end of its race CFG file that read as a trailer 4 bytes early.
  pkg::Package look = packageOf({2, 'G', 1, "cde"}, daytona);
  const std::uint8_t lookalike[] = {0x00, 0x64, 0x00, 4 + 8};
  for (std::size_t i = 0; i < 4; ++i) look.raceCfg[116 + i] = static_cast<std::uint8_t>(lookalike[i] + 42);
  dir.write("look.res", pkg::encode(look));
  dir.write("notes.txt", std::string("not a package"));
}

std::map<std::string, std::vector<std::string>> verdictsByFile(const Json& report) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& p : report["packages"]) out[p["file"]] = p["verdicts"].get<std::vector<std::string>>();
  return out;
}

TEST(RdSeasonShow, GivesEachPackageItsVerdicts) {
  TempDir dir;
  writeSeason(dir);
  auto run = runRdTool({"season", "show", "season.json", "--json", "-"});
  EXPECT_EQ(2, run.status) << run.err;  // malformed packages
  Json report = Json::parse(run.out);
  auto verdicts = verdictsByFile(report);
  ASSERT_EQ(planted().size(), verdicts.size()) << run.out;
  for (const auto& c : planted()) {
    // File names stand in the JSON as the Latin-1 characters their bytes are.
    std::string asJson = c.file == "b\xC3\xA9n.res" ? "b\xC3\x83\xC2\xA9n.res" : c.file;
    EXPECT_EQ(c.expectedVerdicts, verdicts[asJson]) << c.file;
  }
  // Ann sent only a qualifying for race 2, which runs none; Ben no race session for race 1;
  // Cal races in l, which race 1 does not run.
  EXPECT_EQ(R"([{"race":2,"division":"g","session":"r","initials":"abc","driver":"Ann  Archer"},)"
            R"({"race":1,"division":"g","session":"r","initials":"bcd","driver":"Ben Baxter"}])",
            report["missing"].dump());
  EXPECT_EQ(R"({"clean":1,"malformed":3,"ambiguous":1,"flagged":1,"mismatched":1,"unknownRace":1,"wrongDivision":2,)"
            R"("unknownSession":1,"unknownDriver":2,"misnamed":2,"duplicate":2,"copy":0,"missing":2,"racesRun":2,)"
            R"("racesToCome":0})",
            report["summary"].dump());
}

TEST(RdSeasonShow, NamesEachReasonInDetails) {
  TempDir dir;
  writeSeason(dir);
  Json report = Json::parse(runRdTool({"season", "show", "season.json", "--json", "-"}).out);
  std::map<std::string, Json> byFile;
  for (const auto& p : report["packages"]) byFile[p["file"]] = p;
  EXPECT_EQ((std::vector<std::string>{
                "the car check found a car file that no longer held the mandated setup values",
                "track is \"DAYTONA\", the event's is \"OVAL\"",
                "temperature is 65 degrees (655 tenths), the event's is 85 degrees (855 tenths)",
                "wind direction is South (200), the event's is North (64)",
            }),
            byFile["abcr01g5.res"]["details"].get<std::vector<std::string>>());
  EXPECT_EQ(R"(["the same session as bcdq01g5.res"])", byFile["again/bcdq01g5.res"]["details"].dump());
  EXPECT_EQ(R"(["race 1 (Oval & Co) runs division g, not l"])", byFile["cder01l5.res"]["details"].dump());
  EXPECT_EQ(R"(["the roster has Cal <\"Cal\"> Cooper in division l"])", byFile["cder02g5.res"]["details"].dump());
  EXPECT_EQ(R"(["race 2 (Daytona) runs no qualifying"])", byFile["abcq02g5.res"]["details"].dump());
  EXPECT_EQ(R"(["its contents give the name bcdr02g5.res"])", byFile["b\xC3\x83\xC2\xA9n.res"]["details"].dump());
  EXPECT_EQ(R"(["cannot be read: Is a directory"])", byFile["folder.res"]["details"].dump());
  // A package that cannot be read belongs to nobody: every fact of the session is null.
  for (const char* file : {"cut.res", "empty.res", "folder.res", "look.res"}) {
    const Json& p = byFile[file];
    for (const char* key : {"race", "division", "session", "initials", "driver", "verifyFlag"}) {
      EXPECT_TRUE(p[key].is_null()) << file << " " << key;
    }
  }
  EXPECT_EQ("DAYTONA", byFile["look.res"]["track"]);  // its head could still be read
  // Every record has every key.
  for (const auto& p : report["packages"]) EXPECT_EQ(13u, p.size()) << p.dump();
}

TEST(RdSeasonShow, TheGridHasADriverPerRowAndACodePerRaceAndSession) {
  TempDir dir;
  writeSeason(dir);
  auto run = runRdTool({"season", "show", "season.json"});
  EXPECT_EQ(2, run.status);
  // The roster's order, then the unknown initials; codes: ok, -- missing, F flagged, M
  // mismatched, W wrong division, U unknown driver, N misnamed, D duplicate.
  EXPECT_NE(std::string::npos, run.out.find("ini  driver              1q  1r  2r\n"
                                            "abc  Ann  Archer         ok  FM  --\n"
                                            "bcd  Ben Baxter          D   --  N\n"
                                            "cde  Cal <\"Cal\"> Cooper      W   W\n"
                                            "xyz                      UN      U\n"))
      << run.out;
  // Each problem on its line, with the file's whole name, carried on at the width (80 here);
  // the summary with every verdict.
  EXPECT_NE(std::string::npos,
            run.out.find("\nabcr01g5.res: flagged, mismatched: the car check found a car file that no longer\n"
                         "  held the mandated setup values; track is \"DAYTONA\""))
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\nb\\xC3\\xA9n.res: misnamed: its contents give the name bcdr02g5.res\n"));
  EXPECT_NE(std::string::npos, run.out.find("\nlook.res: ambiguous: 2 race CFG lengths leave a well-formed trailer"));
  EXPECT_NE(std::string::npos,
            run.out.find("\nbcd Ben Baxter: missing: no package for race 1 (Oval & Co), race session,\n"
                         "  division g\n"));
  EXPECT_NE(std::string::npos,
            run.out.find("\n15 packages, 2 missing: 1 clean, 3 malformed, 1 ambiguous, 1 flagged, 1\n"
                         "  mismatched, 1 unknown race, 2 wrong division, 1 unknown session, 2 unknown\n"
                         "  driver, 2 misnamed, 2 duplicate, 0 copy, 2 missing\n"))
      << run.out;
}

TEST(RdSeasonShow, ExitStatusFollowsTheWorstVerdict) {
  TempDir dir;
  writeSeason(dir);
  // The same races with nobody on the roster: nobody is missing and no initials are unknown.
  Json bare = Json::parse(seasonText);
  bare["drivers"] = Json::array();
  dir.write("bare.json", bare.dump());
  auto oval = ovalEvent();
  dir.write("clean/abcq01g5.res", packageFor({1, 'G', 0, "abc"}, oval));
  dir.write("clean/xyzr01g5.res", packageFor({1, 'G', 1, "xyz"}, oval));
  dir.write("renamed/abcq01g5.res", packageFor({1, 'G', 0, "abc"}, oval));
  dir.write("renamed/a.res", packageFor({1, 'G', 1, "xyz"}, oval));
  dir.write("broken/abcq01g5.res", packageFor({1, 'G', 0, "abc"}, oval));
  dir.write("broken/a.res", Bytes{1, 2, 3});
  struct Case {
    int expectedStatus;
    std::string season;
    std::string folder;
  };
  const Case cases[] = {
      {0, "bare.json", "clean"},   {1, "bare.json", "renamed"},
      {2, "bare.json", "broken"},  {1, "season.json", "clean"},  // on the roster, Ann's race 1 race session is missing
      {0, "bare.json", "nothing"},                               // an empty folder: nothing sent, nobody expected
  };
  dir.makeDir("nothing");
  for (const auto& c : cases) {
    auto run = runRdTool({"season", "show", c.season, c.folder});
    EXPECT_EQ(c.expectedStatus, run.status) << c.season << " " << c.folder << "\n" << run.out << run.err;
  }
}

TEST(RdSeasonShow, CsvAndJsonTellTheSameFacts) {
  TempDir dir;
  writeSeason(dir);
  dir.makeDir("out");
  auto run = runRdTool({"season", "show", "season.json", "--csv", "out/season.csv", "--json", "out/season.json"});
  EXPECT_EQ(2, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("ini  driver"));  // the grid still on the terminal
  Json report = Json::parse(dir.read("out/season.json"));
  Bytes csvBytes = dir.read("out/season.csv");
  std::string csv(csvBytes.begin(), csvBytes.end());
  EXPECT_EQ(
      0u, csv.find("file,race,race_name,division,session,initials,driver,track,verdicts,details,decision,reason\r\n"));
  // Every line ends in CR LF, as RFC 4180 gives; a line break inside a quoted field would too.
  for (std::size_t at = csv.find('\n'); at != std::string::npos; at = csv.find('\n', at + 1)) {
    ASSERT_EQ('\r', csv[at - 1]) << at;
  }
  EXPECT_NE(std::string::npos,
            csv.find("\nabcr01g5.res,1,Oval & Co,g,r,abc,Ann  Archer,DAYTONA,flagged;mismatched,\"the car check "));
  EXPECT_NE(std::string::npos, csv.find("\nabcq01g5.res,1,Oval & Co,g,q,abc,Ann  Archer,OVAL,clean,,,\r\n")) << csv;
  EXPECT_NE(std::string::npos,
            csv.find("\ncder02g5.res,2,Daytona,g,r,cde,\"Cal <\"\"Cal\"\"> Cooper\",DAYTONA,wrong division,\"the "
                     "roster has Cal <\"\"Cal\"\"> Cooper in division l\",,\r\n"))
      << csv;
  EXPECT_NE(std::string::npos, csv.find("\nfolder.res,,,,,,,,malformed,cannot be read: Is a directory,,\r\n")) << csv;
  EXPECT_NE(std::string::npos, csv.find("\nb\xC3\x83\xC2\xA9n.res,2,Daytona,g,r,bcd,Ben Baxter,DAYTONA,misnamed,"));
  EXPECT_NE(std::string::npos,
            csv.find("\n,1,Oval & Co,g,r,bcd,Ben Baxter,OVAL,missing,\"no package for race 1 (Oval & Co), race "
                     "session, division g\",,\r\n"))
      << csv;
  // One CSV row per package and per missing entry.
  std::size_t rows = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n'));
  EXPECT_EQ(1 + report["packages"].size() + report["missing"].size(), rows);
  EXPECT_EQ("Test League", report["league"]);
  EXPECT_EQ(
      R"({"race":2,"name":"Daytona","event":"events/e2.dat","track":"DAYTONA","events":{"g":{"file":)"
      R"("events/e2.dat","track":"DAYTONA"},"l":{"file":"events/e2.dat","track":"DAYTONA"}},"divisions":["g","l"],)"
      R"("sessions":["r"],"upcoming":false})",
      report["races"][1].dump());
  EXPECT_EQ(R"({"initials":"bcd","name":"Ben Baxter","division":"g"})", report["drivers"][1].dump());
}

TEST(RdSeasonShow, TheWebPageEscapesEveryTextAndNamesNoOtherSite) {
  TempDir dir;
  writeSeason(dir);
  Json season = Json::parse(seasonText);
  season["league"] = "Fast & <Furious> League https://example.org";
  dir.write("season.json", season.dump());
  auto run = runRdTool({"season", "show", "season.json", "--html", "page.html"});
  EXPECT_EQ(2, run.status) << run.err;
  Bytes bytes = dir.read("page.html");
  std::string page(bytes.begin(), bytes.end());
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n"));
  EXPECT_NE(std::string::npos, page.find("<h1>Fast &amp; &lt;Furious&gt; League https&#58;//example.org</h1>"));
  EXPECT_NE(std::string::npos, page.find("Cal &lt;&quot;Cal&quot;&gt; Cooper"));
  EXPECT_NE(std::string::npos, page.find("<span class=\"name\">Ann  Archer</span>"));  // both blanks
  EXPECT_NE(std::string::npos, page.find("Oval &amp; Co"));
  EXPECT_NE(std::string::npos, page.find("b\xC3\x83\xC2\xA9n.res"));
  for (const char* forbidden : {"http://", "https://", "<script", "@import", "url("}) {
    EXPECT_EQ(std::string::npos, page.find(forbidden)) << forbidden;
  }
  // Each cell holds its code as well as its colour; a cell of two packages holds both, each in
  // its own colour.
  EXPECT_NE(std::string::npos,
            page.find("<td class=\"cell\" title=\"flagged, mismatched\"><span class=\"code flagged\">FM</span></td>"));
  EXPECT_NE(std::string::npos,
            page.find("<td class=\"cell\" title=\"missing\"><span class=\"code missing\">--</span></td>"));
  EXPECT_NE(std::string::npos,
            page.find("<td class=\"cell\" title=\"duplicate\"><span class=\"code duplicate\">D</span>"
                      "<span class=\"code duplicate\">D</span></td>"))
      << page;
  // The section holds the checks of the packages; a driver's whole name is in the row's title.
  EXPECT_NE(std::string::npos, page.find("<h2>Package checks</h2>"));
  EXPECT_EQ(std::string::npos, page.find("<h2>Results</h2>"));
  EXPECT_NE(std::string::npos,
            page.find("<th class=\"driver\" scope=\"row\" title=\"Cal &lt;&quot;Cal&quot;&gt; Cooper\">"));
}

TEST(RdSeasonShow, EveryProblemOfTheDescriptionInOnePass) {
  TempDir dir;
  dir.write("e1.dat", fmt::encode(ovalEvent()));
  dir.write("season.json", std::string(R"({
    "league": "L", "season": 1998, "colour": "red",
    "races": [{"race": 1, "name": "A", "event": "e1.dat", "divisions": ["g", "x"]},
              {"race": 33, "name": "B", "event": "nothere.dat", "sessions": ["r", "r"]},
              {"race": 1, "name": "C", "event": "e1.dat"}],
    "drivers": [{"initials": "abcd", "name": "Ann", "division": "g"},
                {"initials": "a/b", "division": "m"}]
  })"));
  auto run = runRdTool({"season", "show", "season.json"});
  EXPECT_EQ(2, run.status);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_EQ(
      "gridlog-rd: season.json: colour: not a field of the season description\n"
      "gridlog-rd: season.json: season: a text, not 1998\n"
      "gridlog-rd: season.json: races[0].divisions[1]: \"g\" or \"l\", not \"x\"\n"
      "gridlog-rd: season.json: races[1].race: a race number 1 to 32, not 33\n"
      "gridlog-rd: season.json: races[1].sessions[1]: \"r\" is named twice\n"
      "gridlog-rd: season.json: races[1].event: the event config file 'nothere.dat' cannot be read: " +
          missingFileReason() +
          "\n"
          "gridlog-rd: season.json: races[2].race: race 1 is named twice\n"
          "gridlog-rd: season.json: drivers[0].initials: 1 to 3 characters that can stand in a results file's name, "
          "not "
          "\"abcd\"\n"
          "gridlog-rd: season.json: drivers[1].initials: 1 to 3 characters that can stand in a results file's name, "
          "not "
          "\"a/b\"\n"
          "gridlog-rd: season.json: drivers[1].name: missing\n"
          "gridlog-rd: season.json: drivers[1].division: \"g\" or \"l\", not \"m\"\n",
      run.err);
}

TEST(RdSeasonShow, HostileSeasonFiles) {
  TempDir dir;
  dir.write("league/events/e1.dat", fmt::encode(ovalEvent()));
  dir.write("league/1998/abcr01g5.res", packageFor({1, 'G', 1, "abc"}, ovalEvent()));
  // An event outside the season's folder, through "..": the director's own files.
  dir.write("league/1998/season.json", std::string(R"({"league": "L", "season": "1998", "drivers": [],
                            "races": [{"race": 1, "name": "A", "event": "../events/e1.dat"}]})"));
  auto run = runRdTool({"season", "show", "league/1998/season.json"});
  EXPECT_EQ(0, run.status) << run.err << run.out;
  // An event that is missing, or a directory, or damaged, is a clear error naming it.
  dir.makeDir("league/events/dir.dat");
  dir.write("league/events/short.dat", Bytes{1, 0, 0, 0});
  struct Case {
    std::string expectedError;
    std::string event;
  };
  const Case cases[] = {
      {"races[0].event: the event config file 'league/1998/../events/gone.dat' cannot be read: " + missingFileReason() +
           "\n",
       "../events/gone.dat"},
      {"races[0].event: the event config file 'league/1998/../events/dir.dat' cannot be read: Is a directory\n",
       "../events/dir.dat"},
      {"races[0].event: the event config file 'league/1998/../events/short.dat' is damaged: it ends before the "
       "end of its race settings block\n",
       "../events/short.dat"},
  };
  for (const auto& c : cases) {
    Json season = Json::parse(dir.read("league/1998/season.json"));
    season["races"][0]["event"] = c.event;
    dir.write("league/1998/bad.json", season.dump());
    auto bad = runRdTool({"season", "show", "league/1998/bad.json"});
    EXPECT_EQ(2, bad.status);
    EXPECT_EQ("gridlog-rd: league/1998/bad.json: " + c.expectedError, bad.err);
  }
  // A season file that is not there, is no JSON or nests too deep: one line that names the
  // file, and the place in it where there is one.
  dir.write("league/1998/notjson.json", std::string("{\"league\": "));
  dir.write("league/1998/deep.json", "{\"league\": " + std::string(40, '[') + std::string(40, ']') + "}");
  const Case wholeFiles[] = {
      {"gridlog-rd: the season file 'league/1998/none.json' cannot be read: " + missingFileReason() + "\n",
       "none.json"},
      {"gridlog-rd: 'league/1998/notjson.json' is not valid JSON (UTF-8): [json.exception.parse_error.101]",
       "notjson.json"},
      {"gridlog-rd: league/1998/deep.json: league[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
       "[0][0][0][0][0][0][0][0][0][0]: nested more than 32 levels deep",
       "deep.json"},
  };
  for (const auto& c : wholeFiles) {
    auto bad = runRdTool({"season", "show", "league/1998/" + c.event});
    EXPECT_EQ(2, bad.status);
    EXPECT_EQ(0u, bad.err.find(c.expectedError)) << bad.err;
    EXPECT_EQ(1, std::count(bad.err.begin(), bad.err.end(), '\n')) << bad.err;
  }
  // A folder that is not there.
  auto noFolder = runRdTool({"season", "show", "league/1998/season.json", "league/nothere"});
  EXPECT_EQ(2, noFolder.status);
  EXPECT_NE(std::string::npos, noFolder.err.find("the folder 'league/nothere' cannot be read")) << noFolder.err;
  // An output onto one of the season's inputs is refused before anything is written.
  auto onto = runRdTool({"season", "show", "league/1998/season.json", "--html", "league/1998/season.json"});
  EXPECT_EQ(2, onto.status);
  EXPECT_NE(
      std::string::npos,
      onto.err.find(
          "cannot write 'league/1998/season.json': it is 'league/1998/season.json', a file that this command reads"))
      << onto.err;
  EXPECT_EQ(0, Json::parse(dir.read("league/1998/season.json"))["drivers"].size());
}

}  // namespace
}  // namespace gridlog::testing

namespace gridlog::testing {
namespace {

// Every truncation of a season file is refused with a problem, never taken in part.
TEST(RdSeasonShow, EveryTruncationOfTheSeasonFileIsRefused) {
  TempDir dir;
  writeSeason(dir);
  const std::string whole(seasonText);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    dir.write("cut.json", whole.substr(0, length));
    auto reading = rd::readSeasonFile(dir.path() + "/cut.json");
    EXPECT_FALSE(reading.season.has_value()) << length;
    EXPECT_FALSE(reading.problems.empty()) << length;
  }
  EXPECT_TRUE(rd::readSeasonFile(dir.path() + "/season.json").season.has_value());
}

}  // namespace
}  // namespace gridlog::testing

namespace gridlog::testing {
namespace {

// A season of three races for the league's own decisions: race 1 at the oval for both
// divisions, race 2 with an event per division (division l races the LM field), race 3 later.
fmt::EventConfig lmEvent() {
  fmt::EventConfig e = ovalEvent();
  e.raceSettings.setFieldListName("LM.LST");
  return e;
}

Json leagueSeason() {
  return Json::parse(R"({
    "league": "L", "season": "1998",
    "races": [
      {"race": 1, "name": "One", "event": "e1.dat", "sessions": ["r"]},
      {"race": 2, "name": "Two", "events": {"g": "e2g.dat", "L": "e2l.dat"}, "sessions": ["r"]},
      {"race": 3, "name": "Three", "event": "e1.dat", "sessions": ["r"]}
    ],
    "drivers": [
      {"initials": "abc", "name": "Ann", "division": "g"},
      {"initials": "def", "name": "Dee", "division": "l"}
    ]
  })");
}

struct League {
  TempDir dir;
  League() {
    dir.write("e1.dat", fmt::encode(ovalEvent()));
    dir.write("e2g.dat", fmt::encode(ovalEvent()));
    dir.write("e2l.dat", fmt::encode(lmEvent()));
  }
  // Runs season show over the packages written so far; the report's JSON.
  Json show(const Json& season, int expectedStatus, RdRun* whole = nullptr) const {
    dir.write("season.json", season.dump());
    auto run = runRdTool({"season", "show", "season.json", "--json", "-"});
    EXPECT_EQ(expectedStatus, run.status) << run.err << run.out;
    if (whole) *whole = runRdTool({"season", "show", "season.json"});
    return run.out.empty() ? Json() : Json::parse(run.out);
  }
};

const Json& packageIn(const Json& report, const std::string& file) {
  for (const auto& p : report["packages"]) {
    if (p["file"] == file) return p;
  }
  static const Json none;
  ADD_FAILURE() << "no package " << file << " in " << report.dump();
  return none;
}

std::vector<std::string> missingOf(const Json& report) {
  std::vector<std::string> out;
  for (const auto& m : report["missing"])
    out.push_back(m["initials"].get<std::string>() + std::to_string(m["race"].get<int>()));
  return out;
}

TEST(RdSeasonShow, EachDivisionIsJudgedAgainstItsOwnEvent) {
  League league;
  league.dir.write("abcr02g5.res", packageFor({2, 'G', 1, "abc"}, ovalEvent()));
  league.dir.write("defr02l5.res", packageFor({2, 'L', 1, "def"}, lmEvent()));
  league.dir.write("r1/abcr01g5.res", packageFor({1, 'G', 1, "abc"}, ovalEvent()));
  league.dir.write("r1/defr01l5.res", packageFor({1, 'L', 1, "def"}, ovalEvent()));
  Json report = league.show(leagueSeason(), 0);
  EXPECT_EQ(R"(["clean"])", packageIn(report, "defr02l5.res")["verdicts"].dump());
  EXPECT_EQ(R"({"g":{"file":"e2g.dat","track":"OVAL"},"l":{"file":"e2l.dat","track":"OVAL"}})",
            report["races"][1]["events"].dump());
  EXPECT_TRUE(report["races"][1]["event"].is_null());
  // Division l run with division g's event: its field list gives it away.
  league.dir.write("defr02l5.res", packageFor({2, 'L', 1, "def"}, ovalEvent()));
  report = league.show(leagueSeason(), 1);
  EXPECT_EQ(R"(["field list is \"gn\", the event's is \"lm\""])", packageIn(report, "defr02l5.res")["details"].dump());

  // Every division of the race named once, each key a division that the race runs.
  struct Case {
    std::string expectedProblem;
    Json events;
  };
  const Case cases[] = {
      {"races[1].events: no event for division l, which the race runs\n", Json{{"g", "e2g.dat"}}},
      {"races[1].events.x: a division, \"g\" or \"l\", not \"x\"\n",
       Json{{"g", "e2g.dat"}, {"l", "e2l.dat"}, {"x", "e1.dat"}}},
      {"races[1].events.L: division l is named twice\n", Json{{"g", "e2g.dat"}, {"l", "e2l.dat"}, {"L", "e2l.dat"}}},
      {"races[1].events.l: a text, not 3\n", Json{{"g", "e2g.dat"}, {"l", 3}}},
      {"races[1].events: an object naming an event per division ({\"g\": \"r03g.dat\", \"l\": \"r03l.dat\"}), not "
       "\"e1.dat\"\n",
       Json("e1.dat")},
  };
  for (const auto& c : cases) {
    Json season = leagueSeason();
    season["races"][1]["events"] = c.events;
    league.dir.write("bad.json", season.dump());
    auto run = runRdTool({"season", "show", "bad.json"});
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("gridlog-rd: bad.json: " + c.expectedProblem, run.err) << c.events.dump();
  }
  Json both = leagueSeason();
  both["races"][1]["event"] = "e1.dat";
  Json onlyG = leagueSeason();
  onlyG["races"][1]["divisions"] = Json::array({"g"});
  for (const Json& season : {both, onlyG}) {
    league.dir.write("bad.json", season.dump());
    EXPECT_EQ(2, runRdTool({"season", "show", "bad.json"}).status) << season.dump();
  }
}

TEST(RdSeasonShow, RacesStillToComeHaveNobodyMissing) {
  struct Case {
    std::vector<std::string> expectedMissing;
    std::vector<bool> expectedUpcoming;
    std::vector<int> sentRaces;  // Ann's and Dee's race sessions sent
    bool race2Flagged;           // "upcoming": true on race 2
  };
  const Case cases[] = {
      {{}, {true, true, true}, {}, false},                       // nothing in yet
      {{}, {false, true, true}, {1}, false},                     // after race 1
      {{"abc2", "def2"}, {false, false, false}, {1, 3}, false},  // race 2 run but nobody sent it
      {{}, {false, true, false}, {1, 3}, true},                  // race 2 put off by the directors
      {{}, {false, true, true}, {1}, true},                      // put off, and race 3 after the last run
  };
  for (const auto& c : cases) {
    League league;
    for (int race : c.sentRaces) {
      league.dir.write("r" + std::to_string(race) + "/abcr0" + std::to_string(race) + "g5.res",
                       packageFor({static_cast<std::uint8_t>(race), 'G', 1, "abc"}, ovalEvent()));
      league.dir.write(
          "r" + std::to_string(race) + "/defr0" + std::to_string(race) + "l5.res",
          packageFor({static_cast<std::uint8_t>(race), 'L', 1, "def"}, race == 2 ? lmEvent() : ovalEvent()));
    }
    Json season = leagueSeason();
    if (c.race2Flagged) season["races"][1]["upcoming"] = true;
    Json report = league.show(season, c.expectedMissing.empty() ? 0 : 1);
    EXPECT_EQ(c.expectedMissing, missingOf(report)) << report["missing"].dump();
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(c.expectedUpcoming[r], report["races"][r]["upcoming"]) << r;
    std::size_t toCome =
        static_cast<std::size_t>(std::count(c.expectedUpcoming.begin(), c.expectedUpcoming.end(), true));
    EXPECT_EQ(toCome, report["summary"]["racesToCome"]);
    EXPECT_EQ(3 - toCome, report["summary"]["racesRun"]);
  }

  // A package for a race that the directors marked to come is judged, and its race is unknown.
  League league;
  league.dir.write("abcr01g5.res", packageFor({1, 'G', 1, "abc"}, ovalEvent()));
  league.dir.write("abcr02g5.res", packageFor({2, 'G', 1, "abc"}, ovalEvent()));
  Json season = leagueSeason();
  season["races"][1]["upcoming"] = true;
  RdRun grid;
  Json report = league.show(season, 1, &grid);
  EXPECT_EQ(R"(["unknown race"])", packageIn(report, "abcr02g5.res")["verdicts"].dump());
  EXPECT_EQ(R"j(["race 2 (Two) is still to come (\"upcoming\" in the season file)"])j",
            packageIn(report, "abcr02g5.res")["details"].dump());
  EXPECT_EQ(std::vector<std::string>{"def1"}, missingOf(report));
  // On the terminal: ".." for a session still to come, and the count of races run and to come.
  EXPECT_NE(std::string::npos, grid.out.find("L, season 1998: 2 packages, 1 races run, 2 to come\n")) << grid.out;
  EXPECT_NE(std::string::npos, grid.out.find("ini  driver  1r  2r  3r\n"
                                             "abc  Ann     ok  R   ..\n"
                                             "def  Dee     --  ..  ..\n"))
      << grid.out;
}

TEST(RdSeasonShow, TheDirectorsDecisionsStand) {
  League league;
  auto oval = ovalEvent();
  league.dir.write("r1/abcr01g5.res", packageFor({1, 'G', 1, "abc"}, oval));
  league.dir.write("r1/resent/abc-r1.res", packageFor({1, 'G', 1, "abc", 0, "P2 resent"}, oval));  // misnamed
  league.dir.write("r1/defr01l5.res", packageFor({1, 'L', 1, "def"}, oval));
  league.dir.write("r1/again/defr01l5.res", packageFor({1, 'L', 1, "def", 0, "P3 again"}, oval));
  Json season = leagueSeason();
  season["decisions"] = Json::parse(R"([
    {"file": "r1/resent/abc-r1.res", "decision": "accepted", "reason": "resent after a crash"},
    {"file": "r1/again/defr01l5.res", "decision": "rejected", "reason": "run after the deadline"}
  ])");
  RdRun grid;
  Json report = league.show(season, 0, &grid);
  const Json& accepted = packageIn(report, "r1/resent/abc-r1.res");
  EXPECT_EQ(R"(["clean"])", accepted["verdicts"].dump());
  EXPECT_EQ(R"(["judged misnamed before the directors' decision","its contents give the name abcr01g5.res"])",
            accepted["details"].dump());
  EXPECT_EQ("accepted", accepted["decision"]);
  EXPECT_EQ("resent after a crash", accepted["reason"]);
  // The other package of that session is rejected by the acceptance; a rejected one is out of
  // the grid and makes no duplicate of the package that stays.
  const Json& other = packageIn(report, "r1/abcr01g5.res");
  EXPECT_EQ("rejected", other["decision"]);
  EXPECT_EQ("the directors accepted r1/resent/abc-r1.res for this session", other["reason"]);
  EXPECT_EQ(R"(["clean"])", packageIn(report, "r1/defr01l5.res")["verdicts"].dump());
  EXPECT_EQ("run after the deadline", packageIn(report, "r1/again/defr01l5.res")["reason"]);
  EXPECT_NE(std::string::npos, grid.out.find("abc  Ann     ok  ..  ..\n")) << grid.out;
  EXPECT_NE(std::string::npos, grid.out.find("\nr1/again/defr01l5.res: clean [rejected: run after the deadline]\n"))
      << grid.out;
  // Rejecting the only package of a session leaves it missing.
  season["decisions"][1]["file"] = "r1/defr01l5.res";
  std::filesystem::remove(league.dir.path() + "/r1/again/defr01l5.res");
  report = league.show(season, 1);
  EXPECT_EQ(std::vector<std::string>{"def1"}, missingOf(report));

  // Disqualified: the cell is X, with or without a package, and nobody is missing.
  season["decisions"] = Json::parse(R"([
    {"race": 1, "division": "g", "session": "r", "initials": "ABC", "decision": "disqualified", "reason": "rammed"},
    {"race": 1, "division": "l", "session": "r", "initials": "def", "decision": "disqualified", "reason": "late"}
  ])");
  std::filesystem::remove(league.dir.path() + "/r1/resent/abc-r1.res");
  std::filesystem::remove(league.dir.path() + "/r1/defr01l5.res");
  report = league.show(season, 0, &grid);
  EXPECT_EQ("disqualified", packageIn(report, "r1/abcr01g5.res")["decision"]);
  EXPECT_EQ("rammed", packageIn(report, "r1/abcr01g5.res")["reason"]);
  EXPECT_TRUE(report["missing"].empty()) << report["missing"].dump();
  EXPECT_NE(std::string::npos, grid.out.find("abc  Ann     X   ..  ..\n"
                                             "def  Dee     X   ..  ..\n"))
      << grid.out;
  EXPECT_NE(std::string::npos, grid.out.find("\ndef Dee: disqualified: race 1 (One), race session, division l: late\n"))
      << grid.out;
  league.dir.write("season.json", season.dump());
  auto csvRun = runRdTool({"season", "show", "season.json", "--csv", "-"});
  EXPECT_NE(std::string::npos,
            csvRun.out.find("\nr1/abcr01g5.res,1,One,g,r,abc,Ann,OVAL,clean,,disqualified,rammed\r\n"))
      << csvRun.out;
  EXPECT_NE(std::string::npos, csvRun.out.find("\n,1,One,l,r,def,Dee,OVAL,,,disqualified,late\r\n")) << csvRun.out;

  // A decision on a file that is not under the folder is a problem line of the grid.
  season["decisions"] = Json::parse(R"([{"file": "r9/nothere.res", "decision": "rejected", "reason": "x"}])");
  league.show(season, 1, &grid);
  EXPECT_NE(std::string::npos,
            grid.out.find("\ndecisions[0]: the file 'r9/nothere.res' of this decision is not under the\n"
                          "  season's folder\n"))
      << grid.out;
}

TEST(RdSeasonShow, ADecisionNamingNothingOfTheSeasonIsRefused) {
  struct Case {
    std::string expectedProblem;
    std::string decision;
  };
  const Case cases[] = {
      {"decisions[0].race: race 7 is not a race of the season",
       R"({"race": 7, "division": "g", "session": "r", "initials": "abc", "decision": "disqualified", "reason": "x"})"},
      {"decisions[0].session: race 1 runs no qualifying",
       R"({"race": 1, "division": "g", "session": "q", "initials": "abc", "decision": "disqualified", "reason": "x"})"},
      {"decisions[0].initials: \"xyz\" is not on the roster",
       R"({"race": 1, "division": "g", "session": "r", "initials": "xyz", "decision": "disqualified", "reason": "x"})"},
      {"decisions[0].initials: the roster has \"def\" in division l",
       R"({"race": 1, "division": "g", "session": "r", "initials": "def", "decision": "disqualified", "reason": "x"})"},
      {"decisions[0].reason: missing", R"({"file": "a.res", "decision": "accepted"})"},
      {"decisions[0].decision: \"accepted\", \"rejected\" or \"disqualified\", not \"forgiven\"",
       R"({"file": "a.res", "decision": "forgiven", "reason": "x"})"},
      {"decisions[0].decision: a decision on a file is \"accepted\" or \"rejected\"; \"disqualified\" names the race, "
       "the division, the session and the initials",
       R"({"file": "a.res", "decision": "disqualified", "reason": "x"})"},
      {"decisions[0].race: a decision names a file or a driver's session, not both",
       R"({"file": "a.res", "race": 1, "decision": "rejected", "reason": "x"})"},
      {"decisions[1].file: decided already by decisions[0]",
       R"({"file": "a.res", "decision": "rejected", "reason": "x"}, {"file": "a.res", "decision": "accepted", "reason": "y"})"},
  };
  League league;
  for (const auto& c : cases) {
    Json season = leagueSeason();
    season["decisions"] = Json::parse("[" + c.decision + "]");
    league.dir.write("season.json", season.dump());
    auto run = runRdTool({"season", "show", "season.json"});
    EXPECT_EQ(2, run.status) << c.decision;
    EXPECT_EQ("gridlog-rd: season.json: " + c.expectedProblem + "\n", run.err) << c.decision;
  }
}

TEST(RdSeasonShow, APackageSentTwiceIsACopyNotADuplicate) {
  auto oval = ovalEvent();
  Bytes ann = packageFor({1, 'G', 1, "abc"}, oval);
  struct Case {
    std::vector<std::string> expectedVerdicts;  // of the two files, in path order
    std::string first;
    std::string second;
    Bytes secondBytes;
  };
  const Case cases[] = {
      {{"clean", "copy"}, "a/abcr01g5.res", "b/abcr01g5.res", ann},  // sent twice
      {{"clean", "copy"}, "a/abcr01g5.res", "b/ABCR01G5.RES", ann},  // letter case aside
      {{"duplicate", "duplicate"},
       "a/abcr01g5.res",
       "b/abcr01g5.res",  // run twice
       packageFor({1, 'G', 1, "abc", 0, "P9 z"}, oval)},
      {{"duplicate", "misnamed;duplicate"}, "a/abcr01g5.res", "b/defr01l5.res", ann},  // renamed: no win
  };
  for (const auto& c : cases) {
    League league;
    league.dir.write(c.first, ann);
    league.dir.write(c.second, c.secondBytes);
    Json season = leagueSeason();
    season["drivers"] = Json::array();  // nobody missing
    league.dir.write("season.json", season.dump());
    auto run = runRdTool({"season", "show", "season.json", "--csv", "-"});
    std::vector<std::string> verdicts;
    for (const std::string& file : {c.first, c.second}) {
      auto at = run.out.find("\n" + file + ",");
      ASSERT_NE(std::string::npos, at) << run.out;
      // The 9th field: verdicts.
      std::string row = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
      std::size_t field = 0;
      for (int k = 0; k < 8; ++k) field = row.find(',', field) + 1;
      verdicts.push_back(row.substr(field, row.find(',', field) - field));
    }
    EXPECT_EQ(c.expectedVerdicts, verdicts) << c.second << "\n" << run.out;
    if (c.expectedVerdicts[1] == "copy") {
      EXPECT_NE(std::string::npos,
                run.out.find(",copy,\"the same file as " + c.first + ", byte for byte: sent twice\""))
          << run.out;
      EXPECT_EQ(0, run.status) << run.out;  // the copy asks nothing more
    }
  }
}

TEST(RdSeasonShow, TheGridComesInBlocksOfRacesThatFitTheWidth) {
  // 12 races of two sessions, a driver with a long name: 24 columns, wider than any terminal.
  TempDir dir;
  dir.write("e.dat", fmt::encode(ovalEvent()));
  Json season = Json::parse(R"({"league": "L", "season": "1998", "races": [], "drivers": [
      {"initials": "abc", "name": "Alexandra Fitzgerald-Montgomery", "division": "g"},
      {"initials": "bcd", "name": "Ben", "division": "g"}]})");
  for (int r = 1; r <= 12; ++r) {
    season["races"].push_back({{"race", r},
                               {"name", "Grand Prix of the Northern Hills " + std::to_string(r)},
                               {"event", "e.dat"},
                               {"divisions", {"g"}}});
    dir.write("r" + std::to_string(r) + "/abcq" + (r < 10 ? "0" : "") + std::to_string(r) + "g5.res",
              packageFor({static_cast<std::uint8_t>(r), 'G', 0, "abc"}, ovalEvent()));
  }
  dir.write("season.json", season.dump());
  for (const char* width : {"40", "80", "100"}) {
    ColumnsSetting columns(width);
    auto run = runRdTool({"season", "show", "season.json"});
    EXPECT_EQ(1, run.status);  // Ben sent nothing, Ann no race session
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> labels;
    std::size_t blocks = 0;
    std::size_t rows = 0;
    while (std::getline(lines, line)) {
      if (line.rfind("abc  ", 0) == 0 || line.rfind("bcd  ", 0) == 0) ++rows;
      if (line.rfind("ini  driver", 0) == 0) {
        ++blocks;
        std::istringstream heads(line.substr(std::string("ini  driver").size()));
        for (std::string label; heads >> label;) labels.push_back(label);
      }
      // The grid and the lists under it never run past the width.
      if (line.find(".res: ") == std::string::npos && line.find(": missing: ") == std::string::npos &&
          line.find(" packages, ") == std::string::npos) {
        EXPECT_LE(line.size(), std::stoul(width)) << width << ": " << line;
      }
    }
    std::vector<std::string> expected;
    for (int r = 1; r <= 12; ++r) {
      expected.push_back(std::to_string(r) + "q");
      expected.push_back(std::to_string(r) + "r");
    }
    EXPECT_EQ(expected, labels) << width;  // each column once, in order, across the blocks
    EXPECT_GT(blocks, 1u) << width;
    EXPECT_EQ(2 * blocks, rows) << width;  // every block with every driver
  }
  ColumnsSetting columns("80");
  auto first = runRdTool({"season", "show", "season.json"});
  EXPECT_NE(std::string::npos, first.out.find("\nabc  Alexandra Fitzgerald-...  ok")) << first.out;

  // --races picks the races of the grid and of the lists under it.
  auto picked = runRdTool({"season", "show", "season.json", "--races", "3-4,12"});
  EXPECT_EQ(1, picked.status);
  EXPECT_NE(std::string::npos, picked.out.find("\nini  driver                    3q  3r  4q  4r  12q  12r\n"))
      << picked.out;
  EXPECT_EQ(std::string::npos, picked.out.find("race 5 (")) << picked.out;
  struct Case {
    std::string expectedError;
    std::string races;
  };
  const Case cases[] = {
      {"gridlog-rd: --races '13': race 13 is not a race of the season\n", "13"},
      {"gridlog-rd: --races '20-30': no race of the season is numbered 20 to 30\n", "20-30"},
      {"gridlog-rd: --races '6-3': a list of race numbers and ranges such as 1-6,9\n", "6-3"},
      {"gridlog-rd: --races '1,,2': a list of race numbers and ranges such as 1-6,9\n", "1,,2"},
      {"gridlog-rd: --races 'x': a list of race numbers and ranges such as 1-6,9\n", "x"},
  };
  for (const auto& c : cases) {
    auto run = runRdTool({"season", "show", "season.json", "--races", c.races});
    EXPECT_EQ(2, run.status) << c.races;
    EXPECT_EQ(c.expectedError, run.err);
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

// The JSON is written as it is made; it must say exactly what the document of the same facts
// says, quotes, Latin-1 names and every null included.
TEST(RdSeasonShow, TheJsonWrittenAsItIsMadeIsTheDocument) {
  TempDir dir;
  writeSeason(dir);
  // A name no tool would give: a control character, a quote and a backslash, each escaped in the
  // JSON. A Windows name can hold none of them ("\" parts its folders): there the name has
  // bytes above 0x7F and blanks alone.
  const Bytes package = packageFor({1, 'G', 1, "abc"}, ovalEvent());
  if (whole_files::createFile("\x01"
                              "ctl\"q\\.res",
                              package) != whole_files::CreateOutcome::created) {
    dir.write("c\xC3\xA9tl 'q' &1.res", package);
  }
  auto reading = rd::readSeasonFile(dir.path() + "/season.json");
  ASSERT_TRUE(reading.season.has_value());
  auto files = rd::listSeasonPackages(dir.path(), nullptr);
  ASSERT_TRUE(files.has_value());
  auto judgement = rd::judgeSeasonFiles(*reading.season, *files, std::nullopt);
  auto grid = rd::gridOf(*reading.season, judgement);
  rd::SeasonView view{*reading.season, judgement, grid};
  std::string text = rd::seasonJsonText(view);
  EXPECT_EQ('\n', text.back());
  EXPECT_EQ(Json(rd::seasonJson(view)), Json::parse(text));
  EXPECT_EQ(planted().size() + 1, Json::parse(text)["packages"].size());
}

}  // namespace
}  // namespace gridlog::testing
