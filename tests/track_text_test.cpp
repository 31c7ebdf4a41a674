// Track text installation: the path and backup name, the lap count read from the event's
// text, the event's text installed byte for byte with the game's own kept as ".bak", and the
// restore that gives the track directory back as it was, host names included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "cars/restore.h"
#include "event/event_config.h"
#include "event/track_text.h"
#include "format/briefing_text.h"
#include "format/game_names.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

TEST(TrackText, PathAndBackupNameKeepTheirCase) {
  struct Case {
    const char* path;
    const char* backup;
    const char* tracksDir;
    const char* trackName;
  };
  const Case cases[] = {
      {"TRACKS\\OVAL\\OVAL.txt", "TRACKS\\OVAL\\OVAL.bak", "TRACKS", "OVAL"},
      {"tracks\\Oval\\Oval.txt", "tracks\\Oval\\Oval.bak", "tracks", "Oval"},
      {"ZEPHATR\\OVAL\\OVAL.txt", "ZEPHATR\\OVAL\\OVAL.bak", "ZEPHATR", "OVAL"},
      // Only the ".txt" the tool appended is replaced, never one inside the directory or name.
      {"GAMES.TXT\\TRACKS\\OVAL\\OVAL.txt", "GAMES.TXT\\TRACKS\\OVAL\\OVAL.bak", "GAMES.TXT\\TRACKS", "OVAL"},
      {"games.txt\\tracks\\OVAL\\OVAL.txt", "games.txt\\tracks\\OVAL\\OVAL.bak", "games.txt\\tracks", "OVAL"},
      {"TRACKS\\a.txt\\a.txt.txt", "TRACKS\\a.txt\\a.txt.bak", "TRACKS", "a.txt"},
  };
  for (const auto& c : cases) {
    auto names = game_names::trackTextNames(c.tracksDir, c.trackName);
    EXPECT_EQ(c.path, names.file);
    EXPECT_EQ(c.backup, names.backup);
    EXPECT_EQ(c.backup, game_names::trackTextBackupFor(c.path));
  }
}

TEST(TrackText, LapsFromTheText) {
  struct Case {
    std::int16_t laps;
    std::string text;
  };
  const Case cases[] = {
      {200, "LAPS 200"},
      {200, "LAPS=200"},
      {200, "LAPS:   200"},
      {500, "LAPS1500"},  // the character right after LAPS is always passed over
      {-5, "LAPS -5"},
      {7, "LAPS+7"},
      {42, "LAPS\t\r\n 42 laps"},
      {10, "MAXLAPS 10\r\nLAPS 200\r\n"},
      {300, "xLAPSy300"},
      {0, "LAPS x"},
      {0, "laps 200"},
      {0, "Oval speedway\r\nLENGTH 1.5\r\n"},
      {0, ""},
      {0, "LAPS"},
      {0, "LAPS "},
      {200, "LAPS 65736"},      // low 16 bits
      {-1, "LAPS 4294967496"},  // saturates as a 32-bit long: 2,147,483,647, low 16 bits -1
      {-1, "LAPS 2147483648"},
      {0, "LAPS -2147483649"},  // saturates at -2,147,483,648, low 16 bits 0
  };
  for (const auto& c : cases) {
    Bytes text(c.text.begin(), c.text.end());
    EXPECT_EQ(c.laps, findLaps(text)) << c.text;
  }
}

TEST(TrackText, LapsNeverReadPastTheBlock) {
  // The block has no terminator: what lies behind it in memory is no part of the text.
  const std::string memory = "LAPS 299";
  Bytes bytes(memory.begin(), memory.end());
  EXPECT_EQ(2, findLaps(ByteSpan(bytes).first(6)));
  EXPECT_EQ(0, findLaps(ByteSpan(bytes).first(5)));
  EXPECT_EQ(0, findLaps(ByteSpan(bytes).first(4)));
  EXPECT_EQ(0, findLaps(ByteSpan(bytes).first(3)));  // "LAP" + "S" behind the block is no match
}

// The intake as far as the track text: header read, the file left at the track text block.
SessionState openedEvent(TestHost& t, const std::string& tracksDir) {
  SessionState state;
  state.parameters.tracksDir = tracksDir;
  state.parameters.cfgName = "race.cfg";
  state.eventConfigName = "cfg.dat";
  openEventConfig(t.host, state, FreshListings());
  return state;
}

using Listing = std::map<std::string, std::string>;

Listing filesIn(const std::string& dir) {
  Listing files;
  if (!std::filesystem::exists(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

TEST(TrackText, InstallationAndRestoreOfTheTrackDirectory) {
  const std::string own = "The game's own oval\r\nLAPS 500\r\n";
  const std::string older = "a backup an earlier run left behind";
  std::string event = "Oval speedway\r\nLAPS 200\r\n";
  for (int b = 0; b < 256; ++b) event.push_back(static_cast<char>(b));  // every byte, CR LF and NUL included

  struct Case {
    const char* what;
    std::string tracksDir;  // as the driver typed it
    std::string hostDir;    // the track's directory on the host
    Listing before;
    Listing during;
    Listing after;
    std::string shown = {};  // what the restore writes
  };
  const Case cases[] = {
      {"the game's own text",
       "TRACKS",
       "TRACKS/OVAL",
       {{"OVAL.TXT", own}},
       {{"OVAL.bak", own}, {"OVAL.TXT", event}},
       {{"OVAL.TXT", own}}},
      // The backup is taken as the original; the text under the name is the driver's, and kept.
      {"a backup from an earlier run",
       "TRACKS",
       "TRACKS/OVAL",
       {{"OVAL.TXT", own}, {"OVAL.BAK", older}},
       {{"OVAL.TXT", event}, {"OVAL.BAK", older}, {"OVAL.old", own}},
       {{"OVAL.TXT", older}, {"OVAL.old", own}},
       "\n'TRACKS/OVAL/OVAL.TXT' as it stood before this run is kept as 'TRACKS/OVAL/OVAL.old'.\n"},
      {"no text file", "TRACKS", "TRACKS/OVAL", {}, {{"OVAL.txt", event}}, {}},
      {"a lower-case host name",
       "tracks",
       "TRACKS/OVAL",
       {{"oval.txt", own}},
       {{"OVAL.bak", own}, {"oval.txt", event}},
       {{"oval.txt", own}}},
      {"a tracks directory holding .txt",
       "GAMES.TXT\\TRACKS",
       "GAMES.TXT/TRACKS/OVAL",
       {{"OVAL.TXT", own}},
       {{"OVAL.bak", own}, {"OVAL.TXT", event}},
       {{"OVAL.TXT", own}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir g;
    g.event.trackText.assign(event.begin(), event.end());
    g.write();
    std::filesystem::remove_all(g.dir.path() + "/TRACKS/OVAL");
    g.dir.makeDir(c.hostDir);
    for (const auto& [name, bytes] : c.before) g.dir.write(c.hostDir + "/" + name, bytes);
    auto tree = g.dir.snapshot();
    TestHost t;

    SessionState state = openedEvent(t, c.tracksDir);
    installTrackText(t.host, state, FreshListings());
    EXPECT_EQ(200, state.laps);
    EXPECT_EQ(game_names::trackTextNames(c.tracksDir, "OVAL").file, state.trackTextPath.view());
    EXPECT_EQ(c.during, filesIn(g.dir.path() + "/" + c.hostDir));

    closeEventConfig(state);
    state.header.trackName.upperInPlace();  // as the briefing leaves it
    undoRun(t.host, state);
    EXPECT_EQ(c.after, filesIn(g.dir.path() + "/" + c.hostDir));
    EXPECT_EQ(0, state.filesNotPutBack);
    EXPECT_EQ(c.shown, t.console.transcript());

    // Nothing outside the track's directory was created, renamed or written.
    auto now = g.dir.snapshot();
    for (auto* snap : {&tree, &now}) {
      for (auto it = snap->begin(); it != snap->end();) {
        it = it->first.rfind(c.hostDir + "/", 0) == 0 ? snap->erase(it) : std::next(it);
      }
    }
    EXPECT_EQ(tree, now);
  }
}

}  // namespace
}  // namespace gridlog::testing
