// The tests' one snapshot of a directory tree: each kind of entry as what it is, a link never
// followed (a hostile game directory links out of itself), and a tree laid out again from it.
#include "testing/snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A game directory with one entry of each kind, and beside it an outside directory that its
// links point into: a snapshot that followed them would hold the outside's files.
struct HostileTree {
  TempDir dir;
  std::string game = dir.path() + "/game";

  HostileTree() {
    dir.write("outside/victim", std::string("the driver's own file"));
    dir.write("outside/deeper/other", std::string("more of his files"));
    dir.write("game/race.cfg", std::string("cfg"));
    dir.makeDir("game/TRACKS/EMPTY");
    fs::create_symlink("../outside/victim", game + "/CAR0.CAR");
    fs::create_symlink("../outside", game + "/CARS");
    fs::create_symlink("nowhere", game + "/TRACKS/DANGLING");
    EXPECT_EQ(0, ::mkfifo((game + "/gridlog.jnl").c_str(), 0644));
    dir.write("game/big.res", std::string());
    fs::resize_file(game + "/big.res", snapshotReadLimit + 1);
  }
};

const Tree hostileSnapshot = {
    {"CAR0.CAR@", bytesOf("../outside/victim")},
    {"CARS@", bytesOf("../outside")},
    {"TRACKS/", {}},
    {"TRACKS/DANGLING@", bytesOf("nowhere")},
    {"TRACKS/EMPTY/", {}},
    {"big.res#", bytesOf(std::to_string(snapshotReadLimit + 1))},
    {"gridlog.jnl|", {}},
    {"race.cfg", bytesOf("cfg")},
};

TEST(Snapshot, ShowsEachEntryAsWhatItIsAndNeverFollowsALink) {
  HostileTree t;
  EXPECT_EQ(hostileSnapshot, snapshotOf(t.game));
}

TEST(Snapshot, LaysTheSameTreeAgainOverWhateverStood) {
  HostileTree t;
  const std::string copy = t.dir.path() + "/copy";
  t.dir.write("copy/stale/file", std::string("left by an earlier case"));
  layTree(copy, hostileSnapshot);
  EXPECT_EQ(hostileSnapshot, snapshotOf(copy));
  EXPECT_EQ(bytesOf("the driver's own file"), t.dir.read("outside/victim"));

  Tree changed = hostileSnapshot;
  changed.erase("CARS@");
  changed["race.cfg"] = bytesOf("patched");
  changed["race.bak"] = bytesOf("cfg");
  EXPECT_EQ("missing: CARS@\nchanged: race.cfg\ncreated: race.bak\n", treeDifference(hostileSnapshot, changed));
}

}  // namespace
}  // namespace gridlog::testing
