// The snapshot where only POSIX has the case: a FIFO, shown by its kind and never opened (a
// read would wait for a writer), and laid again. The rest is in snapshot_test.cpp.
#include <gtest/gtest.h>

#include "testing/snapshot.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

TEST(SnapshotPosix, ShowsAFifoWithoutOpeningItAndLaysOneAgain) {
  TempDir dir;
  dir.makeDir("game");
  makeFifo(dir.path() + "/game/gridlog.jnl");
  const Tree withFifo = {{"gridlog.jnl|", {}}};
  EXPECT_EQ(withFifo, snapshotOf(dir.path() + "/game"));
  layTree(dir.path() + "/copy", withFifo);
  EXPECT_EQ(withFifo, snapshotOf(dir.path() + "/copy"));
}

}  // namespace
}  // namespace gridlog::testing
