// The tests' one snapshot of a directory tree, on both hosts: each kind of entry as what it
// is, a link never followed (a hostile game directory links out of itself), a file past the
// read limit never read, and a tree laid out again from it. The links are the host's
// (testing/host_entries.h); where the host makes no symbolic link (Wine), the case that needs
// one skips and says so. A FIFO, which only POSIX has, is in snapshot_posix_test.cpp.
#include "testing/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/host_entries.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A game directory with files, folders and a file too long to read.
struct GameTree {
  TempDir dir;
  std::string game = dir.path() + "/game";

  GameTree() {
    dir.write("game/race.cfg", std::string("cfg"));
    dir.write("game/CARS/CAR0.CAR", std::string("car"));
    dir.makeDir("game/TRACKS/EMPTY");
    dir.write("game/big.res", std::string());
    fs::resize_file(fs::path(game) / "big.res", snapshotReadLimit + 1);
  }
};

const Tree gameSnapshot = {
    {"CARS/", {}},
    {"CARS/CAR0.CAR", bytesOf("car")},
    {"TRACKS/", {}},
    {"TRACKS/EMPTY/", {}},
    {"big.res#", bytesOf(std::to_string(snapshotReadLimit + 1))},
    {"race.cfg", bytesOf("cfg")},
};

TEST(Snapshot, ShowsEachEntryAsWhatItIs) {
  GameTree t;
  EXPECT_EQ(gameSnapshot, snapshotOf(t.game));
}

TEST(Snapshot, LaysTheSameTreeAgainOverWhateverStood) {
  GameTree t;
  const std::string copy = t.dir.path() + "/copy";
  t.dir.write("copy/stale/file", std::string("left by an earlier case"));
  layTree(copy, gameSnapshot);
  EXPECT_EQ(gameSnapshot, snapshotOf(copy));

  Tree changed = gameSnapshot;
  changed.erase("CARS/CAR0.CAR");
  changed["race.cfg"] = bytesOf("patched");
  changed["race.bak"] = bytesOf("cfg");
  EXPECT_EQ("missing: CARS/CAR0.CAR\nchanged: race.cfg\ncreated: race.bak\n", treeDifference(gameSnapshot, changed));
  EXPECT_EQ("", treeDifference(gameSnapshot, snapshotOf(copy)));
}

// Links out of the game directory, to a file, to a folder and to nowhere: a snapshot that
// followed them would hold the outside's files.
TEST(Snapshot, NeverFollowsALinkAndLaysOneAgain) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  TempDir dir;
  dir.write("outside/victim", std::string("the driver's own file"));
  dir.write("outside/deeper/other", std::string("more of his files"));
  dir.write("game/race.cfg", std::string("cfg"));
  dir.makeDir("game/TRACKS");
  makeSymbolicLink("../outside/victim", "game/CAR0.CAR");
  makeSymbolicLink("../outside", "game/CARS");
  makeSymbolicLink("nowhere", "game/TRACKS/DANGLING");
  const Tree linked = {
      {"CAR0.CAR@", bytesOf("../outside/victim")}, {"CARS@", bytesOf("../outside")}, {"TRACKS/", {}},
      {"TRACKS/DANGLING@", bytesOf("nowhere")},    {"race.cfg", bytesOf("cfg")},
  };
  EXPECT_EQ(linked, snapshotOf(dir.path() + "/game"));
  layTree(dir.path() + "/copy", linked);
  EXPECT_EQ(linked, snapshotOf(dir.path() + "/copy"));
  EXPECT_EQ(bytesOf("the driver's own file"), dir.read("outside/victim"));
}

}  // namespace
}  // namespace gridlog::testing
