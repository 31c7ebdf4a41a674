// One damaged or over-limit event config file through both programs: the driver's tool refuses
// it before the first game file is changed, and `gridlog-rd event show` refuses it too, each
// naming the same broken limit in its own words; `season show` of a season whose race names it
// refuses the season with the same words as event show, at the race's place.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "format/event_config_format.h"
#include "testing/game_dir.h"
#include "testing/rd_run.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

namespace fmt = event_format;

// The first limit the file's bytes break, read part by part as the tool's check reads them.
std::optional<fmt::Limit> limitOf(const Bytes& bytes) {
  // The reader moves through the source from front to back, so the calls below have to stay in
  // file order: header, track name, then the race settings.
  fmt::SpanSource source(bytes);
  fmt::EventReader reader(source);
  fmt::EventParts parts;
  // The real size of the file, set before the first check. Without it a file with its end cut off
  // could not be told from a whole one.
  parts.length = bytes.size();
  auto header = reader.header();
  // An empty result means a part could not be read, not that the file is good. An empty optional
  // equals no limit, so the comparison in the test then fails.
  if (!header) return std::nullopt;
  parts.header = *header;
  // Checked after each part, not once at the end, so a limit broken early is returned even if a
  // later part cannot be read. With 41 cars and a 15-character track name this gives the car
  // count.
  if (auto broken = fmt::firstBrokenLimit(parts)) return broken;
  auto name = reader.trackName(*header);
  if (!name) return std::nullopt;
  parts.trackName = *name;
  if (auto broken = fmt::firstBrokenLimit(parts)) return broken;
  RaceSettings settings;
  if (!reader.skipToRaceSettings(*header) || !reader.raceSettings(settings.bytes)) return std::nullopt;
  // Points at the local block, which lives until the check below has returned. The two earlier
  // checks ran without any race settings.
  parts.raceSettings = &settings;
  return fmt::firstBrokenLimit(parts);
}

// Builds on the sample event, so a case breaks only what its edit changes. It relies on the
// encoder writing values beyond the limits as they are.
Bytes withEvent(const std::function<void(fmt::EventConfig&)>& edit) {
  fmt::EventConfig e = GameDir::sampleEvent();
  edit(e);
  return fmt::encode(e);
}

// The same, its last byte cut off: a file that no reader can decode, which both programs must
// still name by the first limit it breaks in file order.
Bytes cutShort(Bytes bytes) {
  // Works on its own copy, which must hold at least one byte.
  bytes.pop_back();
  return bytes;
}

TEST(EventLimits, BothProgramsRefuseTheFileNamingTheSameLimit) {
  struct Case {
    const char* what;
    Bytes file;
    fmt::Limit limit;
    std::string tool;  // what the tool writes after the file's name
    std::string rd;    // how gridlog-rd's message begins
  };
  // Also used further down to tell a broken limit from a file that ends too early, since the two
  // are worded differently in a season.
  const std::string rdLimit = "gridlog-rd: cfg.dat breaks a limit of the format, so gridlog refuses it: ";
  Bytes cut = fmt::encode(GameDir::sampleEvent());
  // The missing byte belongs to the race settings block, the block that gridlog-rd's message
  // names.
  cut.pop_back();
  const Case cases[] = {
      {"shorter than its header announces", cut, fmt::Limit::shorterThanHeader,
       "is damaged: it is shorter than its header announces.\n",
       "gridlog-rd: the event config file 'cfg.dat' is damaged: it ends before the end of its race settings block\n"},
      {"41 cars", withEvent([](fmt::EventConfig& e) {
         // Count and list change together, so the file holds as many mandated entries as it
         // announces and the count is its only fault.
         e.carCount = 41;
         e.mandated.resize(41);
       }),
       fmt::Limit::carCount, "is damaged: it names 41 cars, more than 40.\n",
       rdLimit + "cars: at most 40 cars, the file names 41\n"},
      {"41 cars and a track name of 15 characters", withEvent([](fmt::EventConfig& e) {
         e.carCount = 41;
         e.mandated.resize(41);
         // A second broken limit, which must not be reported: the car count comes before it.
         e.trackName = "ABCDEFGHIJKLMNO";
       }),
       fmt::Limit::carCount, "is damaged: it names 41 cars, more than 40.\n",
       rdLimit + "cars: at most 40 cars, the file names 41\n"},
      {"cut short, 45 cars", cutShort(withEvent([](fmt::EventConfig& e) {
         // This file is also one byte short, yet the count must win over the length. By contrast,
         // the cut file with the track name 'a/b' is named as too short, because the length is
         // judged before the plain name.
         e.carCount = 45;
         e.mandated.resize(45);
       })),
       fmt::Limit::carCount, "is damaged: it names 45 cars, more than 40.\n",
       rdLimit + "cars: at most 40 cars, the file names 45\n"},
      {"cut short, a track name of 15 characters",
       cutShort(withEvent([](fmt::EventConfig& e) { e.trackName = "ABCDEFGHIJKLMNO"; })), fmt::Limit::trackNameLength,
       "is damaged: its track name has 15 characters, more than 14.\n",
       rdLimit + "trackName: 1 to 14 characters, this one has 15\n"},
      {"cut short, a track text of 32,769 bytes",
       cutShort(withEvent([](fmt::EventConfig& e) { e.trackText.resize(32769, 'x'); })), fmt::Limit::textLength,
       "is damaged: its track text has 32769 bytes, more than 32768.\n",
       rdLimit + "trackText: at most 32768 bytes, this text has 32769\n"},
      {"cut short, a track name that is not a plain file name",
       cutShort(withEvent([](fmt::EventConfig& e) { e.trackName = "a/b"; })), fmt::Limit::shorterThanHeader,
       "is damaged: it is shorter than its header announces.\n",
       "gridlog-rd: the event config file 'cfg.dat' is damaged: it ends before the end of its race settings block\n"},
      {"a track name of 15 characters", withEvent([](fmt::EventConfig& e) { e.trackName = "ABCDEFGHIJKLMNO"; }),
       fmt::Limit::trackNameLength, "is damaged: its track name has 15 characters, more than 14.\n",
       rdLimit + "trackName: 1 to 14 characters, this one has 15\n"},
      {"a track text of 32,769 bytes", withEvent([](fmt::EventConfig& e) { e.trackText.resize(32769, 'x'); }),
       fmt::Limit::textLength, "is damaged: its track text has 32769 bytes, more than 32768.\n",
       rdLimit + "trackText: at most 32768 bytes, this text has 32769\n"},
      {"a field list name without its zero",
       withEvent([](fmt::EventConfig& e) { e.raceSettings.setFieldListName("ABCDEFGHI.LST"); }),
       fmt::Limit::fieldListNameEnd, "is damaged: its field list name has no end.\n",
       rdLimit + "fieldListName: at most 12 characters and a zero within its 13 bytes\n"},
      {"a field list name without .lst",
       withEvent([](fmt::EventConfig& e) { e.raceSettings.setFieldListName("GN.TXT"); }), fmt::Limit::fieldListNameLst,
       "names the field list 'GN.TXT',\nwhich has no '.lst' in its name.\n",
       rdLimit + "fieldListName: must contain \".lst\" (in any letter case)\n"},
      {"a field list name that is not a plain file name",
       withEvent([](fmt::EventConfig& e) { e.raceSettings.setFieldListName("a/gn.lst"); }),
       fmt::Limit::fieldListNamePlain, "names the field list 'a/gn.lst',\nwhich is not a plain file name.\n",
       rdLimit + "fieldListName: a plain file name"},
      {"a track name that is not a plain file name", withEvent([](fmt::EventConfig& e) { e.trackName = "a/b"; }),
       fmt::Limit::trackNamePlain, "names the track 'a/b',\nwhich is not a plain file name.\n",
       rdLimit + "trackName: a plain file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.limit, limitOf(c.file));

    // A new directory for each case, so nothing left by the previous one can affect it.
    GameDir g;
    g.write();
    // Comes after the whole game directory is written, to replace its good event config file, and
    // before the snapshot, so that the bad file is part of what must stay unchanged.
    g.dir.write("cfg.dat", c.file);
    auto before = g.dir.snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    EXPECT_EQ(1, runSessionToEnd(t));
    // The whole tree is compared, so a leftover backup or any other new file fails the case too,
    // not only a changed one.
    EXPECT_EQ(before, g.dir.snapshot());
    const std::string& out = t.console.transcript();
    // The leading newline ties the message to the start of a screen line. The transcript also
    // holds the prompts before it, hence a search and not a comparison.
    EXPECT_NE(std::string::npos, out.find("\nThe event config file 'cfg.dat' " + c.tool)) << out;

    auto rd = runRdTool({"event", "show", "cfg.dat"});
    EXPECT_EQ(2, rd.status);
    // Only the beginning is compared, as some expected texts, such as "trackName: a plain file
    // name", stop before the end of the message.
    EXPECT_TRUE(rd.err.starts_with(c.rd)) << rd.err;

    // Written only after the snapshots were compared, or it would count as a change made by the
    // tool.
    g.dir.write("season.json", std::string(R"({"league": "L", "season": "1998", "drivers": [],
                                               "races": [{"race": 1, "name": "A", "event": "cfg.dat"}]})"));
    const std::string atRace = "gridlog-rd: season.json: races[0].event: ";
    // A broken limit gets the file's name put in after the place: "races[0].event: the event
    // config file 'cfg.dat' breaks a limit of the format, so gridlog refuses it: cars: at most 40
    // cars, the file names 41". A file that ends too early already names itself, so there only the
    // 12 characters "gridlog-rd: " are dropped and the rest follows the place.
    const std::string seasonWords = c.rd.starts_with(rdLimit)
                                        ? atRace + "the event config file 'cfg.dat' " +
                                              rdLimit.substr(rdLimit.find("breaks")) + c.rd.substr(rdLimit.size())
                                        : atRace + c.rd.substr(std::string("gridlog-rd: ").size());
    auto season = runRdTool({"season", "show", "season.json"});
    EXPECT_EQ(2, season.status);
    EXPECT_TRUE(season.err.starts_with(seasonWords)) << season.err << "\n" << seasonWords;
  }
}

}  // namespace
}  // namespace gridlog::testing
