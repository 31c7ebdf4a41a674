// The change ledger as a journal sees it: every change of a game file is told before it
// begins, with all that is needed to undo it, and nothing in the game directory changes
// outside the windows the ledger announces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/session_driver.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::testing {
namespace {

// What the watcher saw at one call: the directory as it stood and a copy of the entries told.
struct Call {
  bool about = false;
  std::size_t first = 0;
  std::vector<LedgerEntry> entries;
  TreeSnapshot tree;
};

class RecordingWatcher : public ChangeWatcher {
 public:
  explicit RecordingWatcher(const GameDir& g) : g_(g) {}
  void aboutToChange(const ChangeLedger& ledger, std::size_t first, std::size_t count) override {
    record(true, ledger, first, count);
  }
  void changed(const ChangeLedger& ledger, std::size_t first, std::size_t count) override {
    record(false, ledger, first, count);
  }
  std::vector<Call> calls;

 private:
  void record(bool about, const ChangeLedger& ledger, std::size_t first, std::size_t count) {
    Call call{about, first, {}, g_.dir.snapshot()};
    for (std::size_t i = first; i < first + count; ++i) call.entries.push_back(ledger.entries().at(i));
    calls.push_back(std::move(call));
  }
  const GameDir& g_;
};

// The files the ledger has no part in: the results file that the game saves, the package
// under its announced name once it is complete, the journal that the ledger's watcher writes. A
// temporary file is the run's own: that it exists is a change, what is written into it is not.
TreeSnapshot gameFiles(TreeSnapshot tree) {
  tree.erase("ABCR07G5.STN");
  tree.erase("abcr07g5.res");
  tree.erase("gridlog.jnl");
  for (auto& [name, bytes] : tree) {
    if (name.ends_with(".new")) bytes.clear();
  }
  return tree;
}

int runWatched(TestHost& t, RecordingWatcher& watcher) {
  SessionState state = stateForArguments({"gridlog"});
  state.changes.setWatcher(&watcher);
  try {
    return runSession(t.host, state);
  } catch (const RunEnd& end) {
    return end.status;
  }
}

TEST(ChangeLedger, EveryChangeIsToldBeforeItBeginsWithWhatUndoesIt) {
  GameDir g;
  g.write();
  auto before = g.dir.snapshot();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  t.launcher.play([&g](const std::string&, const std::vector<std::string>&) {
    g.dir.write("ABCR07G5.STN", std::string("results table"));
  });
  RecordingWatcher watcher(g);
  ASSERT_EQ(0, runWatched(t, watcher)) << t.console.transcript();

  // Calls come in pairs, and between a "changed" and the next "about to change" nothing in
  // the game directory moves: a journal written at each "about to change" is always ahead.
  ASSERT_FALSE(watcher.calls.empty());
  ASSERT_EQ(0u, watcher.calls.size() % 2);
  TreeSnapshot last = before;
  for (std::size_t i = 0; i < watcher.calls.size(); i += 2) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(watcher.calls[i].about);
    EXPECT_FALSE(watcher.calls[i + 1].about);
    EXPECT_EQ(watcher.calls[i].first, watcher.calls[i + 1].first);
    EXPECT_EQ(gameFiles(last), gameFiles(watcher.calls[i].tree));
    last = watcher.calls[i + 1].tree;
  }

  // In the run's order: the track text's backup, its copy written, its copy in place; the same
  // for the race CFG file; the whole field at once; the package created, then complete.
  std::vector<std::string> told;
  for (std::size_t i = 0; i < watcher.calls.size(); i += 2) {
    const auto& entries = watcher.calls[i].entries;
    std::string what = std::visit(
        [](const auto& e) -> std::string {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, ReplacedFile>) return e.dosName;
          if constexpr (std::is_same_v<E, PreparedCar>) return "cars";
          return "package";
        },
        entries.front());
    if (what == "cars") what += " " + std::to_string(entries.size());
    told.push_back(what);
  }
  const std::vector<std::string> expected = {"tracks\\oval\\oval.txt",
                                             "tracks\\oval\\oval.txt",
                                             "tracks\\oval\\oval.txt",
                                             "race.cfg",
                                             "race.cfg",
                                             "race.cfg",
                                             "cars 3",
                                             "package",
                                             "package"};
  EXPECT_EQ(expected, told);

  // What the first call tells is enough to undo the track text without the run's memory.
  const auto& track = std::get<ReplacedFile>(watcher.calls[0].entries.front());
  EXPECT_EQ("TRACKS/OVAL/OVAL.TXT", track.hostName);
  EXPECT_TRUE(track.originalExisted);
  EXPECT_EQ("TRACKS/OVAL/OVAL.bak", track.backupHostName);
  EXPECT_FALSE(track.backupWasThere);
  EXPECT_EQ("TRACKS/OVAL/OVAL.TXT.new", track.copyTemporaryHostName);
  // Each car's own bytes, as they stood when the field was told.
  const auto& field = watcher.calls[12];
  for (const auto& entry : field.entries) {
    const auto& car = std::get<PreparedCar>(entry);
    const auto& file = field.tree.at(car.hostName);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 31, file.begin() + 63),
              std::vector<std::uint8_t>(car.ownValues.begin(), car.ownValues.end()))
        << car.hostName;
  }
  const auto& package = std::get<CreatedPackage>(watcher.calls.back().entries.front());
  EXPECT_TRUE(package.complete);
  EXPECT_EQ("abcr07g5.res.new", package.temporaryHostName);

  EXPECT_EQ(gameFiles(before), gameFiles(g.dir.snapshot()));
}

// The watcher may end the run at any "about to change" (a journal that cannot be written):
// what was told but never begun is passed over, what was done is put back, nothing is named.
TEST(ChangeLedger, ARunEndedByItsWatcherPutsBackWhatWasDone) {
  class EndingWatcher : public ChangeWatcher {
   public:
    explicit EndingWatcher(int at) : at_(at) {}
    void aboutToChange(const ChangeLedger&, std::size_t, std::size_t) override {
      if (++calls_ == at_) throw RunEnd::abandonedRun();
    }
    void changed(const ChangeLedger&, std::size_t, std::size_t) override {}

   private:
    int at_;
    int calls_ = 0;
  };
  for (int at = 1; at <= 9; ++at) {
    SCOPED_TRACE(at);
    GameDir g;
    g.write();
    auto before = g.dir.snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    t.launcher.play([&g](const std::string&, const std::vector<std::string>&) {
      g.dir.write("ABCR07G5.STN", std::string("results table"));
    });
    EndingWatcher watcher(at);
    SessionState state = stateForArguments({"gridlog"});
    state.changes.setWatcher(&watcher);
    int status = 0;
    try {
      status = runSession(t.host, state);
    } catch (const RunEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(1, status);
    auto after = g.dir.snapshot();
    after.erase("ABCR07G5.STN");
    EXPECT_EQ(before, after);
    EXPECT_EQ(std::string::npos, t.console.transcript().find("I could not")) << t.console.transcript();
    EXPECT_TRUE(state.changes.empty());
  }
}

}  // namespace
}  // namespace gridlog::testing
