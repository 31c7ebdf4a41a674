// Writing the results package after the session, and the end of the run around it: the
// package byte for byte, the missing results file, a package that cannot be written, and the
// closing messages with the restore between them.
#include "results/package_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/session_driver.h"
#include "format/game_names.h"
#include "format/results_package.h"
#include "platform/fault_injection.h"
#include "platform/heap_block.h"
#include "results/car_check.h"
#include "testing/game_dir.h"
#include "testing/host_entries.h"
#include "testing/snapshot.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::testing {
namespace {

constexpr const char* closingAndFarewell =
    "\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors\n\nSee you !\n";
constexpr const char* resultsMissing =
    "\n\nI can't find correctly named results file !!!!\nThe correct name should be 'abcr07g5.stn'\n"
    "As penalty you should run this util once again and run the session again !";
constexpr const char* packageNotWritten =
    "\nI could not write the results package 'abcr07g5.res'.\n"
    "No package was left to send; the game files are put back.\n";
constexpr const char* raceCfgNotRead =
    "\nI could not read the race CFG file 'race.cfg' for the results package.\n"
    "No package was left to send; the game files are put back.\n";

// What the driver is told after the missing-results message, before the restore.
std::string savedAs(const std::string& name) {
  return "\nThe game saved '" + name + "' during this session: save it as 'abcr07g5.stn' next time.\n";
}
std::string unreadable(const std::string& name, const std::string& reason) {
  return "\n'" + name + "' is there but cannot be read (" + reason + ").\n";
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes patterned(std::size_t length, unsigned step) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * step + i / 251);
  return bytes;
}

// The package as the Race Directors expect it, put together by hand: head, R, the copies each
// stored as (plain - 42) mod 256, trailer.
Bytes expectedPackage(const Bytes& head, const Bytes& results, const Bytes& raceCfg, const Bytes& trailer) {
  Bytes out = head;
  appendLe32(out, static_cast<std::uint32_t>(results.size()));
  for (auto b : results) out.push_back(static_cast<std::uint8_t>(b - 0x2A));
  for (auto b : raceCfg) out.push_back(static_cast<std::uint8_t>(b - 0x2A));
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

const Bytes exampleHead = {0x07, 0x67, 0x01, 0x1E, 0x00, 0x61, 0x62, 0x63, 0x04, 0x4F, 0x56, 0x41, 0x4C};

// The state after the game for the league's worked example: race 7, division typed "g", race
// session, 30 cars, initials abc, track OVAL; car 0's first text and byte 28 as the check read
// them. The results file and race.cfg are in the current directory.
SessionState exampleState() {
  SessionState state;
  state.resultsFileName = "abcr07g5.stn";
  state.raceNumber = 7;
  state.divisionKey = 'g';
  state.sessionKind = 1;
  state.header.carCount = 30;
  state.parameters.initials = "abc";
  state.header.trackName = "OVAL";
  state.parameters.cfgName = "race.cfg";
  state.verifyFlag = 1;
  CarRecord& car0 = state.racedCars[0];
  std::string text = "driver 0";
  std::copy(text.begin(), text.end(), car0.firstText.begin());
  car0.firstTextLength = static_cast<std::uint32_t>(text.size());
  car0.byteAt28 = 0x9C;
  return state;
}

const Bytes exampleTrailer = {0x01, 0x64, 0x00, 0x08, 'd', 'r', 'i', 'v', 'e', 'r', ' ', '0', 0x9C};

// Runs both halves of the writer; the status of an early end, or nothing for a finished one.
std::optional<int> writePackage(TestHost& t, SessionState& state) {
  try {
    startResultsPackage(t.host, state, FreshListings());
    finishResultsPackage(t.host, state, FreshListings());
  } catch (const RunEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

TEST(PackageWriter, WritesTheWorkedExampleByteForByte) {
  TempDir dir;
  Bytes results = bytesOf("POS DRIVER  LAPS\r\n  1 abc      100\r\n");
  Bytes raceCfg = patterned(120, 1);
  dir.write("abcr07g5.stn", results);
  dir.write("race.cfg", raceCfg);
  TestHost t;
  SessionState state = exampleState();
  HeapBlock::resetPeak();
  EXPECT_EQ(std::nullopt, writePackage(t, state));

  EXPECT_EQ(expectedPackage(exampleHead, results, raceCfg, exampleTrailer), dir.read("abcr07g5.res"));
  EXPECT_EQ("abcr07g5.res", state.resultsFileName.str());
  EXPECT_EQ(results.size(), state.header.textLength);
  EXPECT_EQ(120u, state.raceCfgLength);
  EXPECT_EQ(closingAndFarewell, t.console.transcript());
  // The inputs stay as they are; the copies were held one after the other, never both.
  EXPECT_EQ(results, dir.read("abcr07g5.stn"));
  EXPECT_EQ(raceCfg, dir.read("race.cfg"));
  EXPECT_EQ(0, HeapBlock::liveCount());
  EXPECT_LE(HeapBlock::peakBytes(), std::max(results.size(), raceCfg.size()));
}

struct CopyCase {
  const char* files;
  std::size_t resultsLength;
  std::size_t raceCfgLength;
};

TEST(PackageWriter, CopiesBothFilesWholeWhateverTheirLength) {
  const CopyCase cases[] = {
      {"empty results file", 0, 120},
      {"one byte each", 1, 1},
      {"32,768 bytes each", 32768, 32768},
      {"just over 32,768 bytes each", 32769, 32769},
      {"results over 64 KiB, largest race CFG", 70000, 65534},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    TempDir dir;
    Bytes results = patterned(c.resultsLength, 7);
    Bytes raceCfg = patterned(c.raceCfgLength, 3);
    dir.write("abcr07g5.stn", results);
    dir.write("race.cfg", raceCfg);
    TestHost t;
    SessionState state = exampleState();
    EXPECT_EQ(std::nullopt, writePackage(t, state));
    Bytes package = dir.read("abcr07g5.res");
    EXPECT_EQ(18 + 4 + c.resultsLength + c.raceCfgLength + 8, package.size());
    EXPECT_EQ(expectedPackage(exampleHead, results, raceCfg, exampleTrailer), package);
  }
}

TEST(PackageWriter, ScramblesPlainAAs0x17) {
  TempDir dir;
  dir.write("abcr07g5.stn", std::string("A"));
  dir.write("race.cfg", Bytes{0x41, 0x00, 0x29, 0x2A, 0xFF});
  TestHost t;
  SessionState state = exampleState();
  EXPECT_EQ(std::nullopt, writePackage(t, state));
  Bytes package = dir.read("abcr07g5.res");
  ASSERT_EQ(exampleHead.size() + 4 + 1 + 5 + exampleTrailer.size(), package.size());
  EXPECT_EQ((Bytes{0x01, 0x00, 0x00, 0x00, 0x17, 0x17, 0xD6, 0xFF, 0x00, 0xD5}),
            Bytes(package.begin() + 13, package.begin() + 23));
}

TEST(PackageWriter, NoCarsGiveTheEmptyTrailer) {
  TempDir dir;
  dir.write("abcr07g5.stn", std::string());
  dir.write("race.cfg", Bytes{1, 2, 3});
  TestHost t;
  SessionState state = exampleState();
  state.header.carCount = 0;
  state.verifyFlag = 0;
  state.racedCars[0] = CarRecord{};
  verifyCarFiles(state, FreshListings());
  EXPECT_EQ(std::nullopt, writePackage(t, state));
  Bytes head = {0x07, 0x67, 0x01, 0x00, 0x00, 0x61, 0x62, 0x63, 0x04, 0x4F, 0x56, 0x41, 0x4C};
  EXPECT_EQ(expectedPackage(head, {}, {1, 2, 3}, {0x00, 0x64, 0x00, 0x00, 0x00}), dir.read("abcr07g5.res"));
}

TEST(PackageWriter, CarZeroTextLongerThanFortyGoesInCutWithAMatchingLength) {
  TempDir dir;
  dir.write("abcr07g5.stn", std::string("results"));
  dir.write("race.cfg", patterned(60, 1));
  Bytes car0(67);
  car0[28] = 0x28;
  SessionState state = exampleState();
  state.header.carCount = 1;
  state.verifyFlag = 0;
  state.racedCars[0] = CarRecord{};
  state.parameters.carsDir = "CARS";
  state.foundCars[0].carFileName = "car0.car";
  storeLe32(car0.data() + 63, 60);
  Bytes text = patterned(60, 11);
  car0.insert(car0.end(), text.begin(), text.end());
  dir.write("CARS/car0.car", car0);
  verifyCarFiles(state, FreshListings());
  TestHost t;
  EXPECT_EQ(std::nullopt, writePackage(t, state));

  Bytes package = dir.read("abcr07g5.res");
  auto decoded = package_format::decode(package, 60);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(Bytes(text.begin(), text.begin() + 40), decoded->trailer.firstText);
  EXPECT_EQ(0x28, decoded->trailer.byteAt28);
  EXPECT_EQ(0, decoded->trailer.verifyFlag);
  EXPECT_EQ(18 + 4 + 7 + 60 + 40u, package.size());
}

TEST(PackageWriter, AnOldPackageIsReplacedNotAppendedTo) {
  for (const char* oldName : {"abcr07g5.res", "ABCR07G5.RES"}) {
    SCOPED_TRACE(oldName);
    TempDir dir;
    dir.write(oldName, Bytes(100000, 0xAA));
    Bytes results = bytesOf("new results");
    Bytes raceCfg = patterned(120, 1);
    dir.write("abcr07g5.stn", results);
    dir.write("race.cfg", raceCfg);
    TestHost t;
    SessionState state = exampleState();
    EXPECT_EQ(std::nullopt, writePackage(t, state));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    // One package, under the name the driver already had: the same file on DOS.
    EXPECT_EQ((std::set<std::string>{oldName, "abcr07g5.stn", "race.cfg"}), names);
    EXPECT_EQ(expectedPackage(exampleHead, results, raceCfg, exampleTrailer), dir.read(oldName));
  }
}

struct NameCase {
  const char* expected;
  const char* resultsFileName;
};

TEST(PackageWriter, PackageNameReplacesTheResultsExtension) {
  const NameCase cases[] = {
      {"abcr07g5.res", "abcr07g5.stn"},
      {"abcq07g5.res", "abcq07g5.stn"},
      {"xyzr12l5.res", "xyzr12l5.stn"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, game_names::packageNameFor(c.resultsFileName));
}

TEST(PackageWriter, AReadOnlyResultsFileIsNamedAndCountsAsMissing) {
  TempDir dir;
  dir.write("abcr07g5.stn", std::string("results"));
  dir.makeReadOnly("abcr07g5.stn");
  dir.write("race.cfg", patterned(120, 1));
  TestHost t;
  SessionState state = exampleState();
  EXPECT_EQ(1, writePackage(t, state));
  EXPECT_EQ(resultsMissing + unreadable("abcr07g5.stn", "it is read-only"), t.console.transcript());
  EXPECT_FALSE(dir.exists("abcr07g5.res"));
  EXPECT_EQ("abcr07g5.stn", state.resultsFileName.str());
}

// A console that lets the test look at the game directory at the moment a text is written.
class WatchingConsole final : public Console {
 public:
  WatchingConsole(TestConsole& screen, std::function<void(std::string_view)> onWrite)
      : screen_(screen), onWrite_(std::move(onWrite)) {}
  void clearScreen() override { screen_.clearScreen(); }
  void moveTo(int row, int column) override { screen_.moveTo(row, column); }
  void clearToEndOfRow() override { screen_.clearToEndOfRow(); }
  void write(std::string_view text) override {
    onWrite_(text);
    screen_.write(text);
  }
  std::optional<std::string> readLine() override { return screen_.readLine(); }
  std::optional<int> readKey() override { return screen_.readKey(); }

 private:
  TestConsole& screen_;
  std::function<void(std::string_view)> onWrite_;
};

// One in-process session in the sample game directory, the game played by `game`.
struct Session {
  GameDir g;
  TestHost t;
  TreeSnapshot before;
  int status = -1;
  // Whether race.cfg and car 0's setup values were back as before the run when each text was
  // written.
  std::vector<std::pair<std::string, bool>> writes;

  bool gameFilesBack() const {
    auto setupValues = [](const Bytes& car) {
      return car.size() < 63 ? Bytes() : Bytes(car.begin() + 31, car.begin() + 63);
    };
    return g.dir.read("race.cfg") == GameDir::sampleRaceCfg() &&
           setupValues(g.dir.read("CARS/car0.car")) == setupValues(GameDir::sampleCarFile(0));
  }
  bool backWhenWritten(std::string_view text) const {
    for (const auto& [written, back] : writes) {
      if (written == text) return back;
    }
    ADD_FAILURE() << "never written: " << text;
    return false;
  }

  void run(std::function<void(GameDir&)> game, const std::function<void(GameDir&)>& beforeRun = {}) {
    g.event.trackName = "oval";  // upper-cased by the briefing, so carried as OVAL
    g.write();
    if (beforeRun) beforeRun(g);
    before = g.dir.snapshot();
    GameDir::typeNewDriver(t.console);
    t.launcher.play([&, game](const std::string&, const std::vector<std::string>&) { game(g); });
    WatchingConsole console(t.console, [this](std::string_view text) { writes.emplace_back(text, gameFilesBack()); });
    Host host{console, t.sleeper, t.hostQuery, t.launcher};
    SessionState state = stateForArguments({"gridlog"});
    try {
      status = runSession(host, state);
    } catch (const RunEnd& end) {
      status = end.status;
    }
  }
  bool saw(std::string_view text) const { return t.console.transcript().find(text) != std::string::npos; }
};

void setCarValue(GameDir& g, const std::string& car, std::size_t k, std::uint32_t value) {
  Bytes bytes = g.dir.read("CARS/" + car);
  storeLe32(bytes.data() + 31 + 4 * k, value);
  g.dir.write("CARS/" + car, bytes);
}

struct TamperCase {
  std::uint8_t expectedFlag;
  std::uint8_t expectedByteAt28;
  const char* tamper;
  std::function<void(GameDir&)> apply;
};

TEST(PackageWriter, ACompletedSessionEndsTheSameWayWhateverTheCheckFound) {
  const std::uint8_t sampleByteAt28 = GameDir::sampleCarFile(0)[28];
  const TamperCase cases[] = {
      {0, sampleByteAt28, "none", [](GameDir&) {}},
      {1, sampleByteAt28, "car 1 value 2", [](GameDir& g) { setCarValue(g, "car1.car", 2, 1234); }},
      {1, sampleByteAt28, "car 2 value 0, high half",
       [](GameDir& g) { setCarValue(g, "car2.car", 0, 0x10000u + 1020); }},
      {0, 0x99, "car 0 byte 28",
       [](GameDir& g) {
         Bytes car = g.dir.read("CARS/car0.car");
         car[28] = 0x99;
         g.dir.write("CARS/car0.car", car);
       }},
  };
  const Bytes results = bytesOf("POS DRIVER\r\n  1 abc\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tamper);
    Session s;
    Bytes raceCfgAfterGame;
    s.run([&](GameDir& g) {
      g.dir.write("ABCR07G5.STN", results);  // a DOS game saves in capitals
      c.apply(g);
      raceCfgAfterGame = g.dir.read("race.cfg");
    });
    EXPECT_EQ(0, s.status) << s.t.console.transcript();
    const std::string& out = s.t.console.transcript();
    ASSERT_GE(out.size(), std::string(closingAndFarewell).size());
    EXPECT_EQ(closingAndFarewell, out.substr(out.size() - std::string(closingAndFarewell).size()));
    EXPECT_FALSE(s.backWhenWritten("\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors"));
    EXPECT_TRUE(s.backWhenWritten("\n\nSee you !\n"));

    Bytes package = s.g.dir.read("abcr07g5.res");
    Bytes head = {0x07, 'G', 0x01, 0x03, 0x00, 'a', 'b', 'c', 0x04, 'O', 'V', 'A', 'L'};
    Bytes trailer = {c.expectedFlag, 0x64, 0x00, 0x08, 'd', 'r', 'i', 'v', 'e', 'r', ' ', '0', c.expectedByteAt28};
    EXPECT_EQ(expectedPackage(head, results, raceCfgAfterGame, trailer), package);

    // Everything the run changed is back; the game's results and the package stay.
    auto after = s.g.dir.snapshot();
    EXPECT_EQ(1u, after.erase("abcr07g5.res"));
    EXPECT_EQ(1u, after.erase("ABCR07G5.STN"));
    if (c.expectedByteAt28 != sampleByteAt28) {
      after.erase("CARS/car0.car");  // the game's own change to byte 28 is not the tool's to undo
      s.before.erase("CARS/car0.car");
    }
    EXPECT_EQ(s.before, after);
  }
}

struct MissingCase {
  std::string expectedAfterMessage;
  const char* game;
  std::function<void(GameDir&)> apply;
  // Made before the session starts.
  std::function<void(GameDir&)> before = [](GameDir&) {};
};

void expectEachReportedThenEverythingPutBack(const std::vector<MissingCase>& cases);

TEST(PackageWriter, AMissingResultsFileIsReportedThenEverythingIsPutBack) {
  const std::vector<MissingCase> cases = {
      {"", "saves nothing", [](GameDir&) {}},
      {savedAs("abcr07g4.stn"), "saves under another name",
       [](GameDir& g) { g.dir.write("abcr07g4.stn", std::string("results")); }},
      {savedAs("XYZR07G5.STN") + savedAs("notes.Stn"), "saves in capitals and in mixed case",
       [](GameDir& g) {
         g.dir.write("XYZR07G5.STN", std::string("results"));
         g.dir.write("notes.Stn", std::string("results"));
         g.dir.write("abcr07g5.txt", std::string("not a results file"));
         g.dir.write("CARS/abcr07g5.stn", std::string("not in the game directory"));
       }},
      {savedAs("a1.stn") + savedAs("a2.stn") + savedAs("a3.stn") + savedAs("a4.stn") + savedAs("a5.stn"),
       "saves seven times under wrong names",
       [](GameDir& g) {
         for (const char* name : {"a7.stn", "a3.stn", "a6.stn", "a1.stn", "a5.stn", "a2.stn", "a4.stn"}) {
           g.dir.write(name, std::string("results"));
         }
       }},
      {savedAs("new.stn"), "saves beside results from before the session",
       [](GameDir& g) { g.dir.write("new.stn", std::string("results")); },
       [](GameDir& g) {
         g.dir.write("old.stn", std::string("results of another day"));
         // Past the host's coarsest clock tick, so that the old file is not stamped as new.
         std::this_thread::sleep_for(std::chrono::milliseconds(30));
       }},
      {unreadable("ABCR07G5.STN", "it is read-only"), "saves a read-only file",
       [](GameDir& g) {
         g.dir.write("ABCR07G5.STN", std::string("results"));
         g.dir.makeReadOnly("ABCR07G5.STN");
       }},
      {unreadable("abcr07g5.stn", "it is a directory"), "leaves a directory of that name",
       [](GameDir& g) { g.dir.makeDir("abcr07g5.stn"); }},
      {"", "tampers with a car and saves nothing", [](GameDir& g) { setCarValue(g, "car1.car", 0, 1); }},
  };
  expectEachReportedThenEverythingPutBack(cases);
}

// The name as the host shows it, its control bytes written out: never an escape sequence on
// the driver's terminal.
TEST(PackageWriter, AWrongNameWithAnEscapeSequenceIsShownWrittenOut) {
  if (!controlBytesInNamesUnavailable().empty()) GTEST_SKIP() << controlBytesInNamesUnavailable();
  expectEachReportedThenEverythingPutBack({{savedAs("\\x1b[2Jx.stn"), "saves under a name with an escape sequence",
                                            [](GameDir& g) { g.dir.write("\x1b[2Jx.stn", std::string("results")); }}});
}

TEST(PackageWriter, AResultsNameThatIsAFifoIsReportedThenEverythingIsPutBack) {
  if (!fifosUnavailable().empty()) GTEST_SKIP() << fifosUnavailable();
  expectEachReportedThenEverythingPutBack(
      {{unreadable("abcr07g5.stn", "it is not a regular file"), "leaves a FIFO of that name",
        [](GameDir& g) { makeFifo(g.dir.path() + "/abcr07g5.stn"); }}});
}

TEST(PackageWriter, AResultsNameThatIsALinkToNothingIsReportedThenEverythingIsPutBack) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  expectEachReportedThenEverythingPutBack(
      {{unreadable("abcr07g5.stn", "it is a link to no readable file"), "leaves a link to nothing",
        [](GameDir& g) { makeSymbolicLink("nowhere.stn", g.dir.path() + "/abcr07g5.stn"); }}});
}

// Each case's run ends with the report of the missing results, then every game file is back.
void expectEachReportedThenEverythingPutBack(const std::vector<MissingCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    Session s;
    s.run([&](GameDir& g) { c.apply(g); }, [&](GameDir& g) { c.before(g); });
    EXPECT_EQ(1, s.status);
    const std::string& out = s.t.console.transcript();
    const std::string ending = resultsMissing + c.expectedAfterMessage;
    ASSERT_GE(out.size(), ending.size()) << out;
    EXPECT_EQ(ending, out.substr(out.size() - ending.size()));
    EXPECT_FALSE(s.backWhenWritten(resultsMissing));
    if (!c.expectedAfterMessage.empty()) {
      const std::string firstLine = c.expectedAfterMessage.substr(0, c.expectedAfterMessage.find('\n', 1) + 1);
      EXPECT_FALSE(s.backWhenWritten(firstLine)) << "named before the restore";
    }
    EXPECT_FALSE(s.saw("Everything went ok"));
    EXPECT_FALSE(s.g.dir.exists("abcr07g5.res"));
    EXPECT_TRUE(s.gameFilesBack());
    for (const char* car : {"car0.car", "car1.car", "car2.car"}) {
      EXPECT_EQ(s.before.at(std::string("CARS/") + car), s.g.dir.read(std::string("CARS/") + car)) << car;
    }
    EXPECT_EQ(s.before.at("TRACKS/OVAL/OVAL.TXT"), s.g.dir.read("TRACKS/OVAL/OVAL.TXT"));
  }
}

// Every file operation after the game fails once, each in its own run. Whatever fails, the
// driver is either told to send a complete package, or is told why there is none and none is
// left; and the game files come back unless the restore itself is what failed.
TEST(PackageWriter, AFailingFileOperationAfterTheGameNeverLeavesAnUnfinishedPackage) {
  const Bytes results = bytesOf("POS DRIVER\r\n  1 abc\r\n");
  auto playAndArm = [&](long k) {
    return [&results, k](GameDir& g) {
      g.dir.write("ABCR07G5.STN", results);
      fault_injection::arm(k);
    };
  };
  long operationsAfterGame = 0;
  {
    Session clean;
    clean.run(playAndArm(0));
    operationsAfterGame = fault_injection::operationCount();
    ASSERT_EQ(0, clean.status);
  }
  ASSERT_GT(operationsAfterGame, 10);

  std::set<std::string> endings;
  for (long k = 1; k <= operationsAfterGame; ++k) {
    SCOPED_TRACE("file operation " + std::to_string(k) + " after the game fails");
    Session s;
    s.run(playAndArm(k));
    fault_injection::arm(0);
    // A journal that could not be deleted after the restore ends the run with 1 as well: the
    // next start would write the cars' values again.
    bool restoreFailed =
        s.saw("I could not put back") || s.saw("The journal 'gridlog.jnl' cannot be brought up to date");
    if (s.saw("Everything went ok")) {
      endings.insert("completed");
      auto package = package_format::decode(s.g.dir.read("abcr07g5.res"), GameDir::sampleRaceCfg().size());
      ASSERT_TRUE(package);
      EXPECT_EQ(results, package->results);
      EXPECT_EQ(restoreFailed ? 1 : 0, s.status);
      continue;
    }
    EXPECT_EQ(1, s.status);
    EXPECT_FALSE(s.g.dir.exists("abcr07g5.res"));
    EXPECT_FALSE(restoreFailed);
    EXPECT_TRUE(s.gameFilesBack());
    const std::string& out = s.t.console.transcript();
    // The results file that the game saved, and a failed read of it: the driver is told.
    const std::string failedRead = unreadable("ABCR07G5.STN", "reading it failed");
    for (const std::string& m :
         {std::string(resultsMissing) + failedRead, std::string(packageNotWritten), std::string(raceCfgNotRead)}) {
      if (out.size() >= m.size() && out.substr(out.size() - m.size()) == m) {
        endings.insert(m);
        // The driver reads why before the files go back.
        EXPECT_FALSE(s.backWhenWritten(m.substr(0, m.find(failedRead))));
      }
    }
  }
  EXPECT_EQ((std::set<std::string>{"completed", resultsMissing + unreadable("ABCR07G5.STN", "reading it failed"),
                                   packageNotWritten, raceCfgNotRead}),
            endings);
}

}  // namespace
}  // namespace gridlog::testing
