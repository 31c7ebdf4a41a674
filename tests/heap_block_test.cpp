// The run holds one file's contents at a time: every step takes its block and releases it
// before the next step takes one.
#include <gtest/gtest.h>

#include "platform/heap_block.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

TEST(HeapBlock, CountsLiveBlocksAndTheirBytes) {
  HeapBlock::resetPeak();
  {
    HeapBlock a(100);
    EXPECT_EQ(1, HeapBlock::liveCount());
    EXPECT_EQ(100u, HeapBlock::liveBytes());
    {
      HeapBlock b(50);
      EXPECT_EQ(2, HeapBlock::liveCount());
      EXPECT_EQ(150u, HeapBlock::liveBytes());
    }
    EXPECT_EQ(1, HeapBlock::liveCount());
  }
  EXPECT_EQ(0, HeapBlock::liveCount());
  EXPECT_EQ(2, HeapBlock::peakCount());
  EXPECT_EQ(150u, HeapBlock::peakBytes());
}

TEST(HeapBlock, ACompleteSessionNeverHoldsTwoBlocks) {
  GameDir g;
  g.event.trackText.assign(32768, 'x');
  g.write();
  // The results file is bigger than every other file, so the peak tells which block it was.
  std::string results(40000, 'r');
  TestHost t;
  GameDir::typeNewDriver(t.console);
  t.launcher.play([&](const std::string&, const std::vector<std::string>&) { g.dir.write("ABCR07G5.STN", results); });
  HeapBlock::resetPeak();
  EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
  EXPECT_EQ(0, HeapBlock::liveCount());
  EXPECT_EQ(1, HeapBlock::peakCount());
  EXPECT_EQ(results.size(), HeapBlock::peakBytes());
}

}  // namespace
}  // namespace gridlog::testing
