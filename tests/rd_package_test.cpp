// gridlog-rd's package command on packages that real in-process gridlog sessions wrote: the
// facts, the car check's outcome, the split of the race CFG copy, and the judgement against
// the event that the session was run for.
#include <gtest/gtest.h>

#include <sstream>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "format/event_config_format.h"
#include "format/game.h"
#include "format/results_package.h"
#include "testing/columns_setting.h"
#include "testing/game_dir.h"
#include "testing/rd_run.h"
#include "testing/temp_dir.h"
#include "util/byte_reader.h"

namespace gridlog::testing {
namespace {

using Json = nlohmann::ordered_json;
namespace fmt = event_format;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// What a session left for the Race Directors, and what the game had in hand.
struct Session {
  int status = 0;
  Bytes package;      // abcr07g5.res
  Bytes eventConfig;  // the cfg.dat it was run for
  Bytes results;      // the results file the game saved
  Bytes raceCfgAfterGame;
};

void overwriteBytes(const TempDir& dir, const std::string& relative, std::size_t offset, const Bytes& bytes) {
  Bytes file = dir.read(relative);
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
  dir.write(relative, file);
}

// A new driver's race 7 in division G in a fresh sample game directory (race CFG file of 120
// bytes, car 0's first text "driver 0"); `game` is what the "game" does to the files.
Session playSession(const std::function<void(const TempDir&)>& game = {}) {
  GameDir g;
  g.write();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  Session s;
  s.results = bytesOf("P1 abc 1:02.345\r\n\xB0\xB1\xFF");
  t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
    if (game) game(g.dir);
    g.dir.write("ABCR07G5.STN", s.results);
    s.raceCfgAfterGame = g.dir.read("race.cfg");
  });
  s.status = runDriverSession(t);
  EXPECT_EQ(0, s.status) << t.console.transcript();
  s.package = g.dir.read("abcr07g5.res");
  s.eventConfig = g.dir.read("cfg.dat");
  return s;
}

// The driver changed a mandated setup value of car 1 in the game's garage.
void tamperWithCar1(const TempDir& dir) {
  Bytes value(4);
  storeLe32(value.data(), 4242);
  overwriteBytes(dir, "CARS/car1.car", game::carSetupValuesOffset + 4 * 2, value);
}

// Sessions are played once: every test reads the same packages.
const Session& cleanSession() {
  static const Session s = playSession();
  return s;
}
const Session& tamperedSession() {
  static const Session s = playSession(tamperWithCar1);
  return s;
}

constexpr const char* cleanReport =
    "abcr07g5.res: clean\n"
    "  race            7\n"
    "  division        G\n"
    "  session         race\n"
    "  car count       3\n"
    "  initials        abc\n"
    "  track           OVAL\n"
    "  results length  20 bytes\n"
    "  race CFG copy   120 bytes\n"
    "  car check       flag 0 (every checked car file held the mandated values)\n"
    "  car 0 text      \"driver 0\"\n"
    "  car 0 byte 28   0xC4 (196)\n";

TEST(RdPackageShow, ReportsTheFactsOfACleanRun) {
  const Session& s = cleanSession();
  TempDir dir;
  dir.write("abcr07g5.res", s.package);
  // The split is found from the package, or given: the same report either way.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"package", "show", "abcr07g5.res"}, {"package", "show", "abcr07g5.res", "--cfg-length", "120"}}) {
    auto run = runRdTool(args);
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(cleanReport, run.out);
  }
}

TEST(RdPackageShow, JsonGivesTheSameFacts) {
  const Session& s = cleanSession();
  TempDir dir;
  dir.write("abcr07g5.res", s.package);
  auto run = runRdTool({"package", "show", "abcr07g5.res", "--json"});
  ASSERT_EQ(0, run.status) << run.err;
  Json report = Json::parse(run.out);
  ASSERT_EQ(1u, report["packages"].size());
  const Json& p = report["packages"][0];
  EXPECT_EQ("abcr07g5.res", p["file"]);
  EXPECT_EQ("clean", p["outcome"]);
  EXPECT_EQ(true, p["wellFormed"]);
  // The season's names, and the old ones beside them for one release.
  EXPECT_EQ(7, p["race"]);
  EXPECT_EQ("g", p["division"]);
  EXPECT_EQ("r", p["session"]);
  EXPECT_EQ(7, p["raceNumber"]);
  EXPECT_EQ("G", p["divisionKey"]);
  EXPECT_EQ(1, p["sessionKind"]);
  EXPECT_EQ(3, p["carCount"]);
  EXPECT_EQ("abc", p["initials"]);
  EXPECT_EQ("OVAL", p["trackName"]);
  EXPECT_EQ(s.results.size(), p["resultsLength"]);
  EXPECT_EQ(120, p["raceCfgLength"]);
  EXPECT_EQ(0, p["verifyFlag"]);
  EXPECT_EQ("driver 0", p["car0FirstText"]);
  EXPECT_EQ(196, p["car0ByteAt28"]);
  EXPECT_TRUE(p["mismatches"].is_null());  // no event to judge against
  EXPECT_TRUE(p["problem"].is_null());
  EXPECT_EQ(Json::array(), p["extracted"]);
  EXPECT_EQ(
      R"({"packages":1,"clean":1,"flagged":0,"mismatched":0,"malformed":0,"ambiguous":0,"unreadable":0,"exitStatus":0})",
      report["summary"].dump());
}

TEST(RdPackageShow, ATamperedRunIsFlagged) {
  const Session& s = tamperedSession();
  TempDir dir;
  dir.write("abcr07g5.res", s.package);
  auto run = runRdTool({"package", "show", "abcr07g5.res"});
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("abcr07g5.res: flagged\n")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("  car check       flag 1 (a car file differed)\n")) << run.out;
  auto json = runRdTool({"package", "show", "abcr07g5.res", "--json", "--cfg-length", "120"});
  EXPECT_EQ(1, json.status);
  EXPECT_EQ(1, Json::parse(json.out)["packages"][0]["verifyFlag"]);
  EXPECT_EQ(1, Json::parse(json.out)["summary"]["exitStatus"]);
}

TEST(RdPackageShow, ExtractWritesTheDescrambledResultsAndRaceCfg) {
  const Session& s = cleanSession();
  TempDir dir;
  dir.write("in/abcr07g5.res", s.package);
  auto run = runRdTool({"package", "show", "in/abcr07g5.res", "--extract", "out/race7"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(s.results, dir.read("out/race7/abcr07g5.stn"));
  // The race CFG file as the session left it: the event's patch, not the driver's own file.
  EXPECT_EQ(s.raceCfgAfterGame, dir.read("out/race7/abcr07g5.cfg"));
  EXPECT_NE(GameDir::sampleRaceCfg(), s.raceCfgAfterGame);
  EXPECT_NE(std::string::npos, run.out.find("extracted       out/race7/abcr07g5.stn")) << run.out;
}

TEST(RdPackageShow, AGivenRaceCfgLengthThatDoesNotFitIsMalformed) {
  const Session& s = cleanSession();
  TempDir dir;
  dir.write("abcr07g5.res", s.package);
  for (const char* length : {"56", "119", "121", "65534"}) {
    auto run = runRdTool({"package", "show", "abcr07g5.res", "--cfg-length", length});
    EXPECT_EQ(2, run.status) << length;
    EXPECT_NE(std::string::npos,
              run.out.find("abcr07g5.res: malformed: after a race CFG copy of " + std::string(length) + " bytes"))
        << run.out;
    EXPECT_NE(std::string::npos, run.out.find("lengths that fit: 120")) << run.out;
  }
}

TEST(RdPackageShow, RefusesARaceCfgLengthThatNoRaceCfgFileHas) {
  TempDir dir;
  dir.write("abcr07g5.res", cleanSession().package);
  for (const char* length : {"-1", "0", "55", "65535", "18446744073709551615", "18446744073709551616", "1e400", "0x78",
                             "120.0", "+120", ""}) {
    SCOPED_TRACE(length);
    auto run = runRdTool({"package", "show", "abcr07g5.res", "--cfg-length", length});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(
        std::string::npos,
        run.err.find(std::string("--cfg-length: the race CFG file's length in bytes, 56 to 65534, not ") + length))
        << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // Written in decimal, a leading zero is no octal.
  auto run = runRdTool({"package", "show", "abcr07g5.res", "--cfg-length", "0120"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(cleanReport, run.out);
}

// The game left bytes at the end of the race CFG file that read, in the package, as the start
// of a trailer: 00 64 00 0C, so that a split 4 bytes early fits too (L = 12 takes the real
// trailer's first 12 bytes as car 0's text).
void writeTrailerLookalike(const TempDir& dir) {
  const std::uint8_t stored[] = {0x00, 0x64, 0x00, 4 + 8};
  Bytes plain;
  for (auto b : stored) plain.push_back(static_cast<std::uint8_t>(b + 42));
  overwriteBytes(dir, "race.cfg", 116, plain);
}

TEST(RdPackageShow, AnAmbiguousSplitIsRefusedUnlessTheLengthIsGiven) {
  const ColumnsSetting wide(noWrapColumns);  // each message whole on its line
  Session s = playSession(writeTrailerLookalike);
  ASSERT_EQ((std::vector<std::size_t>{116, 120}), package_format::possibleRaceCfgLengths(s.package));
  TempDir dir;
  dir.write("abcr07g5.res", s.package);
  auto run = runRdTool({"package", "show", "abcr07g5.res"});
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos,
            run.out.find("abcr07g5.res: ambiguous: 2 race CFG lengths leave a well-formed trailer (116, 120 bytes): "
                         "give the right one with --cfg-length\n"))
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find("  track           OVAL\n"));  // the head is still shown
  EXPECT_EQ(
      (std::vector<int>{116, 120}),
      Json::parse(runRdTool({"package", "show", "abcr07g5.res", "--json"}).out)["packages"][0]["fittingRaceCfgLengths"]
          .get<std::vector<int>>());

  auto given = runRdTool({"package", "show", "abcr07g5.res", "--cfg-length", "120", "--extract", "x"});
  EXPECT_EQ(0, given.status) << given.out;
  EXPECT_NE(std::string::npos, given.out.find("  car 0 text      \"driver 0\"\n")) << given.out;
  EXPECT_EQ(s.raceCfgAfterGame, dir.read("x/abcr07g5.cfg"));
}

TEST(RdPackageShow, EveryTruncationIsMalformed) {
  const Session& s = cleanSession();
  TempDir dir;
  for (std::size_t length = 0; length < s.package.size(); ++length) {
    dir.write("cut.res", Bytes(s.package.begin(), s.package.begin() + static_cast<std::ptrdiff_t>(length)));
    auto run = runRdTool({"package", "show", "cut.res"});
    EXPECT_EQ(2, run.status) << length;
    EXPECT_EQ(0u, run.out.find("cut.res: malformed: ")) << run.out;
  }
}

// A file that cannot be read is no package: the system's reason, not "malformed".
TEST(RdPackageShow, AFileThatCannotBeReadSaysWhy) {
  const ColumnsSetting wide(noWrapColumns);  // each message whole on its line
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/folder.res");
  dir.write("empty.res", Bytes{});
  struct Case {
    std::string expectedLine;
    std::string file;
  };
  const Case cases[] = {
      {"nothere.res: cannot be read: " + missingFileReason() + "\n", "nothere.res"},
      {"folder.res: cannot be read: Is a directory\n", "folder.res"},
      {"empty.res: malformed: it ends inside its head or its results copy (0 bytes in all)\n", "empty.res"},
  };
  for (const auto& c : cases) {
    auto run = runRdTool({"package", "show", c.file});
    EXPECT_EQ(2, run.status) << c.file;
    EXPECT_EQ(c.expectedLine, run.out);
  }
  auto json = Json::parse(runRdTool({"package", "show", "nothere.res", "--json"}).out);
  EXPECT_EQ("unreadable", json["packages"][0]["outcome"]);
  EXPECT_EQ(missingFileReason(), json["packages"][0]["problem"]);
  EXPECT_EQ(1, json["summary"]["unreadable"]);
}

// --json keeps one shape: the same keys, in the same order, for every kind of record and with
// or without the event; "mismatches" null when nothing was judged, [] when judged clean.
TEST(RdPackageShow, JsonKeepsOneShapeWhateverTheOptions) {
  TempDir dir;
  dir.write("clean.res", cleanSession().package);
  dir.write("cfg.dat", cleanSession().eventConfig);
  dir.write("cut.res", Bytes(cleanSession().package.begin(), cleanSession().package.begin() + 12));
  auto keysOf = [](const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
  };
  auto plain = Json::parse(runRdTool({"package", "show", "clean.res", "cut.res", "gone.res", "--json"}).out);
  auto judged = Json::parse(
      runRdTool({"package", "show", "clean.res", "cut.res", "gone.res", "--json", "--event", "cfg.dat"}).out);
  auto keys = keysOf(plain["packages"][0]);
  for (const Json* report : {&plain, &judged}) {
    for (const auto& p : (*report)["packages"]) EXPECT_EQ(keys, keysOf(p)) << p.dump();
  }
  EXPECT_TRUE(plain["packages"][0]["mismatches"].is_null());
  EXPECT_EQ(Json::array(), judged["packages"][0]["mismatches"]);
  EXPECT_TRUE(plain["packages"][1]["verifyFlag"].is_null());
  EXPECT_TRUE(plain["packages"][2]["raceNumber"].is_null());
}

// The table fits 80 columns with the outcome first, and gives every file name whole: a name
// wider than its column stands on a line of its own, carried on where it is wider than the
// line, and the facts follow under it.
TEST(RdPackageShow, TheTableFitsEightyColumnsAndGivesWholeFileNames) {
  const std::string facts = "    7 Gr    3 abc OVAL                20   120    0 0xC4\n";
  const std::string under(23, ' ');
  const std::string deep = "season-1998/race-07/" + std::string(70, 'x') + "/abcr07g5.res";
  struct Case {
    std::string expectedRows;  // after the heading
    std::string name;
  };
  const Case cases[] = {
      {"clean      b.res       " + facts, "b.res"},
      {"clean      abcr07g5.res" + facts, "abcr07g5.res"},
      {"clean      race7/abcr07g5.res\n" + under + facts, "race7/abcr07g5.res"},
      {"clean      " + deep.substr(0, 69) + "\n           " + deep.substr(69) + "\n" + under + facts, deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write(c.name, cleanSession().package);
    dir.write("z.res", cleanSession().package);
    auto run = runRdTool({"package", "show", c.name, "z.res"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.out.find("outcome    package      race ds cars ini track          results   cfg flag  b28\n" +
                               c.expectedRows + "clean      z.res       " + facts))
        << run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

// A problem line is carried on at the terminal's width (COLUMNS), never cut.
TEST(RdPackageShow, ProblemLinesWrapAtTheWidth) {
  TempDir dir;
  dir.write("clean.res", cleanSession().package);
  dir.write("cut.res", std::string("cut"));
  const RdRun run = [] {
    const ColumnsSetting narrow("40");
    return runRdTool({"package", "show", "clean.res", "cut.res"});
  }();
  EXPECT_EQ(2, run.status);
  auto at = run.out.find("\ncut.res: ");
  ASSERT_NE(std::string::npos, at) << run.out;
  std::string problem = run.out.substr(at + 1, run.out.find("\n2 packages") - at - 1);
  EXPECT_NE(std::string::npos, problem.find('\n')) << problem;  // carried onto a second line
  std::istringstream lines(problem);
  std::string joined;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 40u) << line;
    if (!joined.empty()) {
      ASSERT_EQ("  ", line.substr(0, 2));
      line = " " + line.substr(2);
    }
    joined += line;
  }
  EXPECT_EQ(0u, joined.find("cut.res: ")) << joined;
  EXPECT_LT(20u, joined.size());
}

// One package's report is carried on at the width too: its first line, its rows and its
// differences from the event, each later line indented under its own text, nothing cut.
TEST(RdPackageShow, OnePackagesLinesWrapAtTheWidth) {
  TempDir dir;
  Session ambiguous = playSession(writeTrailerLookalike);
  dir.write("abcr07g5.res", ambiguous.package);
  Session windless = playSession([](const TempDir& d) { overwriteBytes(d, "race.cfg", 52, {0}); });
  dir.write("windless/abcr07g5.res", windless.package);
  dir.write("cfg.dat", windless.eventConfig);
  const std::string longName = "a-folder-name-longer-than-any-line-of-the-terminal-is-wide/abcr07g5.res";
  dir.write(longName, cleanSession().package);
  struct Case {
    std::vector<std::string> arguments;
    std::string carriedLine;  // a line that must be carried on, and the indentation it is carried with
    std::size_t indent;
  };
  const Case cases[] = {
      {{"package", "show", "abcr07g5.res"}, "abcr07g5.res: ambiguous: 2 race CFG lengths", 2},
      {{"package", "show", "windless/abcr07g5.res", "--event", "cfg.dat"}, "    wind speed bytes", 6},
      {{"package", "show", longName}, "  car check       flag 0", 18},
  };
  constexpr std::size_t width = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.carriedLine);
    const RdRun wide = [&] {
      const ColumnsSetting columns(noWrapColumns);
      return runRdTool(c.arguments);
    }();
    const RdRun narrow = [&] {
      const ColumnsSetting columns(std::to_string(width));
      return runRdTool(c.arguments);
    }();
    EXPECT_EQ(wide.status, narrow.status);
    auto withoutBlanks = [](std::string text) {
      std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n'; });
      return text;
    };
    EXPECT_EQ(withoutBlanks(wide.out), withoutBlanks(narrow.out)) << narrow.out;  // nothing cut
    std::vector<std::string> lines;
    std::istringstream in(narrow.out);
    for (std::string line; std::getline(in, line);) {
      EXPECT_LE(line.size(), width) << line;
      lines.push_back(line);
    }
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(c.carriedLine, 0) == 0; });
    ASSERT_NE(lines.end(), at) << narrow.out;
    ASSERT_NE(lines.end(), at + 1);
    const std::string& next = *(at + 1);
    EXPECT_EQ(std::string(c.indent, ' '), next.substr(0, c.indent)) << narrow.out;
    EXPECT_NE(' ', next.at(c.indent)) << narrow.out;
  }
  // A name wider than the line is broken where the line ends, and goes on on the next.
  const ColumnsSetting columns(std::to_string(width));
  EXPECT_EQ(0u, runRdTool({"package", "show", longName})
                    .out.find(longName.substr(0, width) + "\n  " + longName.substr(width) + ": clean\n"));
}

TEST(RdPackageShow, SeveralPackagesMakeATableAndASummary) {
  TempDir dir;
  dir.write("clean.res", cleanSession().package);
  dir.write("tampered.res", tamperedSession().package);
  Bytes cut = cleanSession().package;
  cut.pop_back();
  dir.write("cut.res", cut);

  struct Case {
    int expectedStatus;
    std::string expectedSummary;
    std::vector<std::string> packages;
  };
  const Case cases[] = {
      {0, "2 packages: 2 clean, 0 flagged, 0 mismatched, 0 malformed, 0 ambiguous", {"clean.res", "clean.res"}},
      {1, "2 packages: 1 clean, 1 flagged, 0 mismatched, 0 malformed, 0 ambiguous", {"clean.res", "tampered.res"}},
      {2,
       "3 packages: 1 clean, 1 flagged, 0 mismatched, 1 malformed, 0 ambiguous",
       {"clean.res", "cut.res", "tampered.res"}},
      {2, "2 packages: 1 clean, 0 flagged, 0 mismatched, 1 malformed, 0 ambiguous", {"cut.res", "clean.res"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"package", "show"};
    args.insert(args.end(), c.packages.begin(), c.packages.end());
    auto run = runRdTool(args);
    EXPECT_EQ(c.expectedStatus, run.status) << c.expectedSummary;
    EXPECT_NE(std::string::npos, run.out.find("\n" + c.expectedSummary + "\n")) << run.out;
    args.push_back("--json");
    auto json = runRdTool(args);
    EXPECT_EQ(c.expectedStatus, json.status);
    EXPECT_EQ(c.expectedStatus, Json::parse(json.out)["summary"]["exitStatus"]);
    EXPECT_EQ(c.packages.size(), Json::parse(json.out)["packages"].size());
  }

  auto table = runRdTool({"package", "show", "clean.res", "tampered.res", "cut.res"});
  // One row per package, in the order given, with its facts and outcome.
  auto row = [&](const std::string& file) {
    auto at = table.out.find(" " + file + " ");
    if (at == std::string::npos) return std::string();
    auto start = table.out.rfind('\n', at) + 1;
    return table.out.substr(start, table.out.find('\n', at) - start);
  };
  EXPECT_EQ("clean      clean.res       7 Gr    3 abc OVAL                20   120    0 0xC4", row("clean.res"));
  EXPECT_EQ("flagged    tampered.res    7 Gr    3 abc OVAL                20   120    1 0xC4", row("tampered.res"));
  EXPECT_EQ("malformed  cut.res         7 Gr    3 abc OVAL                20", row("cut.res")) << table.out;
  EXPECT_NE(std::string::npos, table.out.find("\ncut.res: no race CFG length leaves a well-formed trailer"))
      << table.out;
}

// --event: the package judged against the event config file it was run for.
struct JudgeCase {
  std::vector<std::string> expectedMismatches;
  std::size_t offset;  // the race CFG byte the "game" changes during the session
  std::uint8_t value;
};

TEST(RdPackageShowEvent, NamesEveryPatchedRaceCfgByteThatTheGameChanged) {
  const ColumnsSetting wide(noWrapColumns);  // each message whole on its line
  const JudgeCase cases[] = {
      {{"race length is 100 percent, the event's is 50 percent"}, 4, 100},
      {{"wind direction is East (0), the event's is North (64)"}, 53, 0},
      {{"wind speed bytes 0, 2 and 3 are 0, 0, 0; the event's 15 mph (150 tenths) gives 150, 0, 0 (byte 1 lies "
        "under the wind direction, byte 53)"},
       52,
       0},
      {{"temperature is 85 degrees (856 tenths), the event's is 85 degrees (855 tenths)"}, 45, 0x58},
      {{"field list is \"gnx\\x0F\\x10\\x11\\x12\\x13\\x14\", the event's is \"gn\""}, 14, 'x'},
      {{"field list is \"Gn\", the event's is \"gn\""}, 12, 'G'},
      {{"value at offset 0 is 286331136, the event's is 286331153"}, 0, 0},
      {{"value at offset 37 is 6710886, the event's is 1717986918"}, 40, 0},
      {{}, 15, 0xEE},  // after the field list name's zero: no step writes it
      {{}, 41, 0xEE},
      {{}, 56, 0xEE},
      {{}, 119, 0xEE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    Session s = playSession([&](const TempDir& dir) { overwriteBytes(dir, "race.cfg", c.offset, {c.value}); });
    TempDir dir;
    dir.write("abcr07g5.res", s.package);
    dir.write("cfg.dat", s.eventConfig);
    auto run = runRdTool({"package", "show", "abcr07g5.res", "--event", "cfg.dat", "--json"});
    Json report = Json::parse(run.out);
    const Json& p = report["packages"][0];
    EXPECT_EQ(c.expectedMismatches, p["mismatches"].get<std::vector<std::string>>());
    EXPECT_EQ(c.expectedMismatches.empty() ? 0 : 1, run.status);
    EXPECT_EQ(c.expectedMismatches.empty() ? "clean" : "mismatched", p["outcome"]);
    auto text = runRdTool({"package", "show", "abcr07g5.res", "--event", "cfg.dat"});
    for (const auto& m : c.expectedMismatches) EXPECT_NE(std::string::npos, text.out.find("    " + m + "\n"));
  }
}

TEST(RdPackageShowEvent, ComparesTheTrackWithoutCaseAndTheCarCount) {
  struct Case {
    std::vector<std::string> expectedMismatches;
    std::function<void(fmt::EventConfig&)> change;
  };
  const Case cases[] = {
      {{}, [](fmt::EventConfig&) {}},
      {{}, [](fmt::EventConfig& e) { e.trackName = "oval"; }},  // the head carries it upper-cased
      {{"track is \"OVAL\", the event's is \"DAYTONA\""}, [](fmt::EventConfig& e) { e.trackName = "DAYTONA"; }},
      {{"car count is 3, the event has 4"},
       [](fmt::EventConfig& e) {
         e.carCount = 4;
         e.mandated.push_back({});
       }},
      {{"race length is 50 percent, the event's is 306 percent"},
       [](fmt::EventConfig& e) { e.raceSettings.setU32At(RaceSettings::racePercentAt, 50 + 256); }},
  };
  const Session& s = cleanSession();
  for (const auto& c : cases) {
    TempDir dir;
    fmt::EventConfig event = GameDir::sampleEvent();
    c.change(event);
    dir.write("abcr07g5.res", s.package);
    dir.write("other.dat", fmt::encode(event));
    auto run = runRdTool({"package", "show", "abcr07g5.res", "--event", "other.dat", "--json"});
    EXPECT_EQ(c.expectedMismatches, Json::parse(run.out)["packages"][0]["mismatches"].get<std::vector<std::string>>());
    EXPECT_EQ(c.expectedMismatches.empty() ? 0 : 1, run.status);
  }
}

TEST(RdPackageShowEvent, AFlaggedPackageStaysFlaggedAndAMalformedOneWins) {
  TempDir dir;
  fmt::EventConfig daytona = GameDir::sampleEvent();
  daytona.trackName = "DAYTONA";
  dir.write("daytona.dat", fmt::encode(daytona));
  dir.write("tampered.res", tamperedSession().package);
  dir.write("cut.res", Bytes(cleanSession().package.begin(), cleanSession().package.begin() + 20));
  auto flagged = runRdTool({"package", "show", "tampered.res", "--event", "daytona.dat", "--json"});
  EXPECT_EQ(1, flagged.status);
  EXPECT_EQ("flagged", Json::parse(flagged.out)["packages"][0]["outcome"]);
  EXPECT_EQ(1u, Json::parse(flagged.out)["packages"][0]["mismatches"].size());
  EXPECT_EQ(2, runRdTool({"package", "show", "tampered.res", "cut.res", "--event", "daytona.dat"}).status);
}

// A driver who sets R to 0 makes his results read as the start of the race CFG copy: the
// package stays well-formed, and its split is still the only one that fits. Only the event's
// race CFG bytes show the forgery.
TEST(RdPackageShowEvent, OnlyTheEventCatchesAPackageWhoseResultsLengthWasSetToZero) {
  const Session& s = cleanSession();
  Bytes forged = s.package;
  const std::size_t resultsLengthAt = 9 + std::string("OVAL").size();
  storeLe32(forged.data() + resultsLengthAt, 0);
  TempDir dir;
  dir.write("abcr07g5.res", forged);
  dir.write("cfg.dat", s.eventConfig);

  auto unjudged = runRdTool({"package", "show", "abcr07g5.res"});
  EXPECT_EQ(0, unjudged.status) << unjudged.out;
  EXPECT_NE(std::string::npos, unjudged.out.find("abcr07g5.res: clean\n")) << unjudged.out;
  EXPECT_NE(std::string::npos, unjudged.out.find("  results length  0 bytes\n")) << unjudged.out;
  EXPECT_NE(std::string::npos, unjudged.out.find("  race CFG copy   " + std::to_string(s.results.size() + 120)))
      << unjudged.out;

  auto judged = runRdTool({"package", "show", "abcr07g5.res", "--event", "cfg.dat", "--json"});
  EXPECT_EQ(1, judged.status) << judged.out;
  const Json p = Json::parse(judged.out)["packages"][0];
  EXPECT_EQ("mismatched", p["outcome"]);
  ASSERT_FALSE(p["mismatches"].empty());
  EXPECT_EQ(0u, p["mismatches"][0].get<std::string>().find("value at offset 0 is ")) << p["mismatches"];

  EXPECT_EQ(2, runRdTool({"package", "show", "abcr07g5.res", "--cfg-length", "120"}).status);
}

TEST(RdPackageShowEvent, AnEventThatCannotBeReadIsRefused) {
  TempDir dir;
  dir.write("abcr07g5.res", cleanSession().package);
  Bytes cfg = cleanSession().eventConfig;
  dir.write("short.dat", Bytes(cfg.begin(), cfg.end() - 1));
  for (const char* event : {"missing.dat", "short.dat"}) {
    auto run = runRdTool({"package", "show", "abcr07g5.res", "--event", event});
    EXPECT_EQ(2, run.status) << event;
    EXPECT_NE(std::string::npos, run.err.find(std::string("'") + event + "'")) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
}  // namespace gridlog::testing
