// SweepShard: the part of a long sweep that one test run tries.
//
// A sweep of crash points (every file operation of a session, then every one of its undo)
// takes minutes under the sanitizers. CTest runs each such test as n tests of its own
// (tests/CMakeLists.txt: every test whose name holds "CrashPoints"), the k-th with
// GRIDLOG_CRASH_SHARD=k/n in its environment, and that run tries only the points ≡ k (mod n):
// the shards go side by side and each stays well within its timeout. The test binary run by
// hand, without the variable, tries every point.
#pragma once

#include <string>

namespace gridlog::testing {

struct SweepShard {
  long index = 0;
  long count = 1;

  bool holds(long point) const { return point % count == index; }
  // "shard k of n", or "every point" for the whole sweep.
  std::string name() const;
};

// The shard GRIDLOG_CRASH_SHARD names; the whole sweep when it is not set. A value that is not
// k/n with 0 <= k < n is a fault of the test's setup: it throws std::invalid_argument.
SweepShard sweepShardOfThisRun();

}  // namespace gridlog::testing
