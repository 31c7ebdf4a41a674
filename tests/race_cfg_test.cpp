// Race CFG patching: the event's race settings at exactly the patch table's bytes, the
// backup name, the file written back with its own length, and a backup that is never
// overwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "event/event_config.h"
#include "event/race_cfg.h"
#include "format/game_names.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

// Every value with bytes of its own, so that a value written at the wrong place shows.
RaceSettings distinctSettings(const std::string& fieldListName = "GN.LST") {
  RaceSettings s;
  s.setFieldListName(fieldListName);
  s.setU32At(RaceSettings::cfgValueAt0At, 0xA3A2A1A0);
  s.setU32At(RaceSettings::cfgValueAt21At, 0xB3B2B1B0);
  s.setU32At(RaceSettings::racePercentAt, 0xC3C2C1C0);
  s.setU32At(RaceSettings::cfgValueAt25At, 0xD3D2D1D0);
  s.setU32At(RaceSettings::cfgValueAt33At, 0xE3E2E1E0);
  s.setU32At(RaceSettings::cfgValueAt8At, 0xF3F2F1F0);
  s.setU32At(RaceSettings::cfgValueAt37At, 0x93929190);
  s.setU32At(RaceSettings::temperatureAt, 0x83828180);
  s.setWindDirection(0x40);
  s.setU32At(RaceSettings::windSpeedAt, 0x73727170);
  return s;
}

TEST(RaceCfg, PatchWritesTheTableBytesAndKeepsTheRest) {
  Bytes cfg = GameDir::sampleRaceCfg(120);  // byte i holds i
  patchRaceCfgBytes(cfg, distinctSettings());
  const Bytes expected = {
      0xA0, 0xA1, 0xA2, 0xA3,                      //  0..3   cfgValueAt0
      0xC0, 0xC1, 0xC2, 0xC3,                      //  4..7   racePercent
      0xF0, 0xF1, 0xF2, 0xF3,                      //  8..11  cfgValueAt8
      'g',  'n',  0,    15,   16, 17, 18, 19, 20,  // 12..20  base name, zero, rest kept
      0xB0, 0xB1, 0xB2, 0xB3,                      // 21..24  cfgValueAt21
      0xD0, 0xD1, 0xD2, 0xD3,                      // 25..28  cfgValueAt25
      29,   30,   31,   32,                        // 29..32  unchanged
      0xE0, 0xE1, 0xE2, 0xE3,                      // 33..36  cfgValueAt33
      0x90, 0x91, 0x92, 0x93,                      // 37..40  cfgValueAt37
      41,   42,   43,   44,                        // 41..44  unchanged
      0x80, 0x81, 0x82, 0x83,                      // 45..48  temperature
      49,   50,   51,                              // 49..51  unchanged
      0x70, 0x40, 0x72, 0x73,                      // 52..55  windSpeed with windDirection over byte 53
  };
  ASSERT_EQ(120u, cfg.size());
  EXPECT_EQ(expected, Bytes(cfg.begin(), cfg.begin() + 56));
  for (std::size_t b = 56; b < cfg.size(); ++b) EXPECT_EQ(b, cfg[b]) << "offset " << b;
}

TEST(RaceCfg, FieldListBaseNameAtTwelve) {
  struct Case {
    std::string bytes12to20;
    std::string fieldListName;
  };
  const Case cases[] = {
      {std::string("gn\0", 3) + "\x0F\x10\x11\x12\x13\x14", "GN.LST"},
      {std::string("late\0", 5) + "\x11\x12\x13\x14", "Late.lst"},
      {std::string("abcdefgh\0", 9), "ABCDEFGH.LST"},  // 8 characters: the zero at 20
      {std::string("a\0", 2) + "\x0E\x0F\x10\x11\x12\x13\x14", "a.LsT"},
      {std::string("gn\0", 3) + "\x0F\x10\x11\x12\x13\x14", "gn.lst.lst"},  // cut at the first ".lst"
  };
  for (const auto& c : cases) {
    Bytes cfg = GameDir::sampleRaceCfg(56);
    patchRaceCfgBytes(cfg, distinctSettings(c.fieldListName));
    EXPECT_EQ(c.bytes12to20, std::string(cfg.begin() + 12, cfg.begin() + 21)) << c.fieldListName;
    EXPECT_EQ(0xA0, cfg[0]);
    EXPECT_EQ(0xB0, cfg[21]);  // the value after the name range is still there
  }
}

TEST(RaceCfg, WindOverlap) {
  RaceSettings s = distinctSettings();
  s.setU32At(RaceSettings::windSpeedAt, 150);  // 15 mph
  s.setWindDirection(64);                      // North
  Bytes cfg = GameDir::sampleRaceCfg(56);
  patchRaceCfgBytes(cfg, s);
  EXPECT_EQ((Bytes{150, 64, 0, 0}), Bytes(cfg.begin() + 52, cfg.end()));
}

TEST(RaceCfg, PatchedOffsets) {
  std::vector<std::size_t> expected;
  auto add = [&](std::size_t from, std::size_t to) {
    for (std::size_t b = from; b <= to; ++b) expected.push_back(b);
  };
  add(0, 14);  // the three values at 0, 4 and 8, then "gn" and its zero
  add(21, 28);
  add(33, 40);
  add(45, 48);
  add(52, 55);
  EXPECT_EQ(expected, patchedRaceCfgOffsets(distinctSettings("GN.LST")));

  auto eight = patchedRaceCfgOffsets(distinctSettings("ABCDEFGH.LST"));
  EXPECT_EQ(expected.size() + 6, eight.size());
  EXPECT_TRUE(std::is_sorted(eight.begin(), eight.end()));
  EXPECT_EQ(20u, eight[20]);  // 0..20 all written
}

TEST(RaceCfg, BackupAndBaseNames) {
  struct Case {
    const char* expected;
    const char* name;
  };
  const Case backups[] = {
      {"race.bak", "RACE.CFG"}, {"race.bak", "race.cfg"}, {"zepha.bak", "ZEPHA.cfg"},
      {"a.bak", "a.cfg.cfg"},   {"my.bak", "My.CfgX"},
  };
  for (const auto& c : backups) EXPECT_EQ(c.expected, game_names::raceCfgBackupFor(c.name)) << c.name;
  const Case bases[] = {{"gn", "GN.LST"}, {"late", "Late.Lst"}, {"abcdefgh", "ABCDEFGH.LST"}, {"x", "X.LST.LST"}};
  for (const auto& c : bases) EXPECT_EQ(c.expected, game_names::fieldListBaseName(c.name)) << c.name;
}

// The intake up to the race CFG patch, on the sample event with the given race CFG name.
SessionState intakeBeforeThePatch(TestHost& t, const std::string& cfgName) {
  SessionState state;
  state.parameters.tracksDir = "TRACKS";
  state.parameters.cfgName = cfgName;
  state.eventConfigName = "cfg.dat";
  openEventConfig(t.host, state, FreshListings());
  auto trackText = readTrackTextBlock(state);  // read past, as the installation would
  readMandatedValues(t.host, state);
  readRaceSettings(t.host, state);
  return state;
}

TEST(RaceCfg, PatchOnDiskKeepsTheBackupAndTheLength) {
  struct Case {
    const char* what;
    const char* cfgName;     // as the driver typed it
    const char* hostName;    // the race CFG file on the host
    const char* backupHost;  // the backup, as it stands on the host afterwards
    bool earlierBackup;
  };
  const Case cases[] = {
      {"lower case", "race.cfg", "race.cfg", "race.bak", false},
      {"capitals", "RACE.CFG", "RACE.CFG", "race.bak", false},
      {"typed in capitals, lower case on disk", "RACE.CFG", "race.cfg", "race.bak", false},
      {"a backup from an earlier run", "race.cfg", "race.cfg", "RACE.BAK", true},
  };
  const Bytes older = {'o', 'l', 'd'};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir g;
    g.event.raceSettings = distinctSettings();
    g.write();
    std::filesystem::remove(g.dir.path() + "/race.cfg");
    Bytes own = GameDir::sampleRaceCfg(300);
    g.dir.write(c.hostName, own);
    if (c.earlierBackup) g.dir.write("RACE.BAK", older);
    TestHost t;
    SessionState state = intakeBeforeThePatch(t, c.cfgName);

    patchRaceCfg(t.host, state, FreshListings());
    EXPECT_FALSE(state.eventConfigSource);  // the patch ends the event intake
    EXPECT_EQ("race.bak", state.cfgBackupName.view());
    EXPECT_EQ(300u, state.raceCfgLength);
    EXPECT_EQ(c.earlierBackup ? older : own, g.dir.read(c.backupHost));

    // The patched copy stands under the exact host name of the driver's file.
    Bytes patched = g.dir.read(c.hostName);
    Bytes expected = own;
    patchRaceCfgBytes(expected, state.raceSettings);
    EXPECT_EQ(expected, patched);
    EXPECT_EQ(Bytes(own.begin() + 56, own.end()), Bytes(patched.begin() + 56, patched.end()));
    std::size_t cfgFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(g.dir.path())) {
      std::string n = entry.path().filename().string();
      if (n != "cfg.dat" && n != "game.exe" && !entry.is_directory()) ++cfgFiles;
    }
    // The patched file and one backup, and beside a backup that was there the driver's file kept
    // under the backup's name with ".old" for ".bak".
    EXPECT_EQ(c.earlierBackup ? 3u : 2u, cfgFiles);
    if (c.earlierBackup) {
      EXPECT_EQ(own, g.dir.read("RACE.old"));
    }
  }
}

}  // namespace
}  // namespace gridlog::testing
