// The check before the first game file is changed: each damaged or hostile event, and each
// race CFG file the patch could not be written into, is refused in a whole in-process session
// with one message, exit status 1 and the game directory exactly as the driver left it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "testing/game_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

// Runs whole sessions against a temporary game directory and compares that directory before and
// after. Each table row pairs an alteration of a valid directory with the outcome it must lead to:
// one table holds refusals, the other holds events on or inside the limits. A row's alteration is
// applied first, then the snapshot is taken, the driver's answers are queued and the session runs.
// The prompt below marks where a refusal's message starts, so it must match the program's text
// exactly.
constexpr const char* sessionPrompt = "Gather results for what session ? (q-Qual, r-Race): ";

using Change = std::function<void(GameDir&)>;

// Turns an edit of the in-memory event into a change of the directory: the edit alone would not
// reach the session, so cfg.dat is rewritten after it. The edit is captured by value because the
// returned function outlives this call.
Change event(std::function<void(event_format::EventConfig&)> edit) {
  return [edit](GameDir& g) {
    edit(g.event);
    g.writeEventConfig();
  };
}

Change trackNamed(std::string name) {
  return event([name](event_format::EventConfig& e) { e.trackName = name; });
}

Change fieldListNamed(std::string name) {
  return event([name](event_format::EventConfig& e) { e.raceSettings.setFieldListName(name); });
}

// Brackets the accepted size from both sides: 55 and 65535 bytes are refused, 56 and 65534 run.
Change raceCfgOf(std::size_t length) {
  return [length](GameDir& g) { g.dir.write("race.cfg", GameDir::sampleRaceCfg(length)); };
}

// The game saves its results under the announced name, as a driver would.
void playTheSession(GameDir& g, TestHost& t) {
  // Must be set before the session runs, since the results file is written from inside the launch.
  // The launch arguments are ignored.
  t.launcher.play([&g](const std::string&, const std::vector<std::string>&) {
    g.dir.write("ABCR07G5.STN", std::string("results table"));
  });
}

TEST(EventCheck, RefusalsLeaveTheGameDirectoryAsItWas) {
  struct Case {
    std::string message;  // the whole of what the run writes after the last prompt
    Change change;
    // Defaulted so that a row names only the answers it changes, as the 'race.dat' row does.
    DriverAnswers answers = {};
  };
  const std::string cfg = "\nThe event config file 'cfg.dat' ";
  const Case cases[] = {
      {cfg + "is damaged: it is shorter than its header announces.\n",
       [](GameDir& g) {
         Bytes b = event_format::encode(g.event);
         // One missing byte at the very end is enough for a refusal, although header, track text
         // and value sets are all complete.
         b.pop_back();
         g.dir.write("cfg.dat", b);
       }},
      {cfg + "is damaged: it is shorter than its header announces.\n",
       [](GameDir& g) {  // 40 cars announced, 3 sets present
         Bytes b = event_format::encode(g.event);
         // Byte 4 is the low byte of carCount, behind the four bytes of textLength. The announced
         // length grows by 37 sets of 16 bytes, 592 in all, while the file keeps its size.
         b[4] = 40;
         g.dir.write("cfg.dat", b);
       }},
      {cfg + "is damaged: it ends inside its header.\n",
       [](GameDir& g) {
         // Six bytes hold textLength 16 and carCount 3; the file stops just before the track
         // name's length byte.
         g.dir.write("cfg.dat", Bytes{0x10, 0, 0, 0, 3, 0});
       }},
      {cfg + "is damaged: it names 41 cars, more than 40.\n", event([](event_format::EventConfig& e) {
         e.carCount = 41;
         // Keeps the sets in step with the count, so the count itself is the only thing wrong.
         e.mandated.resize(41);
       })},
      {cfg + "is damaged: its track name has 15 characters, more than 14.\n", trackNamed("OVALOVALOVALOVA")},
      {cfg + "is damaged: its track text has 32769 bytes, more than 32768.\n",
       event([](event_format::EventConfig& e) { e.trackText.resize(32769, 'x'); })},
      {cfg + "names the field list 'GN.TXT',\nwhich has no '.lst' in its name.\n", fieldListNamed("GN.TXT")},
      {cfg + "names the field list 'GNLST',\nwhich has no '.lst' in its name.\n", fieldListNamed("GNLST")},
      {cfg + "is damaged: its field list name has no end.\n", fieldListNamed("ABCDEFGHI.LST")},
      {cfg + "names the track '..',\nwhich is not a plain file name.\n", trackNamed("..")},
      {cfg + "names the track '.',\nwhich is not a plain file name.\n", trackNamed(".")},
      {cfg + "names the track 'a\\b',\nwhich is not a plain file name.\n", trackNamed("a\\b")},
      {cfg + "names the track 'a/b',\nwhich is not a plain file name.\n", trackNamed("a/b")},
      {cfg + "names the track 'c:x',\nwhich is not a plain file name.\n", trackNamed("c:x")},
      {cfg + "names the track 'OV?L',\nwhich is not a plain file name.\n", trackNamed("OV\x01L")},
      {cfg + "names the track '',\nwhich is not a plain file name.\n", trackNamed("")},
      {cfg + "names the field list '..\\GN.LST',\nwhich is not a plain file name.\n", fieldListNamed("..\\GN.LST")},
      {cfg + "names the field list 'a/gn.lst',\nwhich is not a plain file name.\n", fieldListNamed("a/gn.lst")},
      {cfg + "names the field list 'c:gn.lst',\nwhich is not a plain file name.\n", fieldListNamed("c:gn.lst")},
      {cfg + "names the field list 'g?n.lst',\nwhich is not a plain file name.\n", fieldListNamed("g\tn.lst")},
      // names that DOS takes as a device or as another file's name
      {cfg + "names the track 'CON',\nwhich is not a plain file name.\n", trackNamed("CON")},
      {cfg + "names the track 'OVAL.',\nwhich is not a plain file name.\n", trackNamed("OVAL.")},
      {cfg + "names the track 'OV*L',\nwhich is not a plain file name.\n", trackNamed("OV*L")},
      {cfg + "names the field list 'nul.lst',\nwhich is not a plain file name.\n", fieldListNamed("nul.lst")},
      {cfg + "names the field list 'gn.lst ',\nwhich is not a plain file name.\n", fieldListNamed("gn.lst ")},
      {"\nThe track directory 'TRACKS\\DAYTONA' does not exist.\nThe event's track text could not be installed.\n",
       trackNamed("DAYTONA")},
      {"\nThe track directory 'TRACKS\\OVAL' does not exist.\nThe event's track text could not be installed.\n",
       [](GameDir& g) {
         // The directory has to go before a plain file can take its name. The row shows that an
         // entry called OVAL is not enough; it must be a directory.
         std::filesystem::remove_all(g.dir.path() + "/TRACKS/OVAL");
         g.dir.write("TRACKS/OVAL", std::string("a file, not the track's directory"));
       }},
      {"\nThe race CFG file 'race.cfg' does not exist or cannot be read.\n",
       [](GameDir& g) { std::filesystem::remove(g.dir.path() + "/race.cfg"); }},
      {"\nThe race CFG file 'race.cfg' has 55 bytes; it must have 56 to 65534.\n", raceCfgOf(55)},
      {"\nThe race CFG file 'race.cfg' has 65535 bytes; it must have 56 to 65534.\n", raceCfgOf(65535)},
      {"\nThe race CFG file 'race.cfg' has 0 bytes; it must have 56 to 65534.\n", raceCfgOf(0)},
      {"\nThe race CFG file name 'race.dat' has no '.cfg' in it.\n",
       [](GameDir& g) { g.dir.write("race.dat", GameDir::sampleRaceCfg()); },
       {.cfgName = "race.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    GameDir g;
    g.write();
    c.change(g);
    // Taken after the change, because the damaged state is what the refusal must preserve.
    auto before = g.dir.snapshot();
    TestHost t;
    GameDir::typeDriver(t.console, c.answers);

    EXPECT_EQ(1, runSessionToEnd(t));
    EXPECT_EQ(before, g.dir.snapshot());
    // The refusal has to come before the game is started, not after it returns.
    EXPECT_TRUE(t.launcher.launches.empty());
    const std::string& out = t.console.transcript();
    // Searches from the end, since only the text behind the last prompt is compared.
    auto prompt = out.rfind(sessionPrompt);
    // Without this stop, npos plus the prompt's length would wrap round to a small offset and
    // compare an unrelated piece of the transcript.
    ASSERT_NE(std::string::npos, prompt) << out;
    EXPECT_EQ(c.message, out.substr(prompt + std::string(sessionPrompt).size()));
  }
}

TEST(EventCheck, EventsWithinTheLimitsRunToTheEnd) {
  struct Case {
    const char* what;
    Change change;
    DriverAnswers answers = {};
  };
  // Several rows are the accepted neighbours of refusals above: 14 characters against 15, 40 cars
  // against 41, 32768 bytes of text against 32769.
  const Case cases[] = {
      {"read-only event config", [](GameDir& g) { g.dir.makeReadOnly("cfg.dat"); }},
      {"field list name in mixed case", fieldListNamed("Gn.LsT")},
      {"field list name of 12 characters",
       [](GameDir& g) {
         // The renamed list must exist under CARS, or the row would not test the name's length
         // alone. Eight characters plus '.LST' make 12; the 13-character name is refused above.
         g.dir.write("CARS/ABCDEFGH.LST", GameDir::fieldList(g.carNames));
         fieldListNamed("ABCDEFGH.LST")(g);
       }},
      {"track name of 14 characters",
       [](GameDir& g) {
         g.dir.write("TRACKS/OVALOVALOVALOV/OVALOVALOVALOV.TXT", std::string("LAPS 10"));
         trackNamed("OVALOVALOVALOV")(g);
       }},
      {"no cars", event([](event_format::EventConfig& e) {
         e.carCount = 0;
         e.mandated.clear();
       })},
      {"carCount FF FF", event([](event_format::EventConfig& e) {
         // Stored as FF FF and taken as no cars, so no value sets may follow the track text.
         e.carCount = -1;
         e.mandated.clear();
       })},
      {"40 cars",
       [](GameDir& g) {
         g.carNames.clear();
         for (int i = 0; i < 40; ++i) g.carNames.push_back("car" + std::to_string(i) + ".car");
         // Writes the directory again so that it matches the 40 new car names; the event's count
         // and sets are raised afterwards.
         g.write();
         event([](event_format::EventConfig& e) {
           e.carCount = 40;
           e.mandated.resize(40);
         })(g);
       }},
      {"track text of 32,768 bytes", event([](event_format::EventConfig& e) { e.trackText.resize(32768, 'x'); })},
      {"race CFG of 56 bytes", raceCfgOf(56)},
      {"race CFG of 65,534 bytes", raceCfgOf(65534)},
      {"race CFG name in capitals", {}, {.cfgName = "RACE.CFG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir g;
    g.write();
    // The capitals row has an empty function here, and calling that would throw.
    if (c.change) c.change(g);
    auto before = g.dir.snapshot();
    TestHost t;
    playTheSession(g, t);
    GameDir::typeDriver(t.console, c.answers);

    EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
    auto after = g.dir.snapshot();
    // The results file must be new: erase has to find it in the second snapshot, and had it been
    // in the first, the comparison below would fail.
    EXPECT_EQ(1u, after.erase("abcr07g5.res"));
    // The count is not checked, so the game's own file may remain or be gone.
    after.erase("ABCR07G5.STN");
    // With those two names set aside, everything the session altered for the race must be back as
    // it was.
    EXPECT_EQ(before, after);
    EXPECT_EQ(1u, t.launcher.launches.size());
  }
}

}  // namespace
}  // namespace gridlog::testing
