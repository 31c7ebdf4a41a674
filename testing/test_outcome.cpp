/*
 * Reads and reports the running test's outcome through GoogleTest; with no test running, nothing
 * counts as failed.
 */
#include "testing/test_outcome.h"

#include <gtest/gtest.h>

namespace gridlog::testing {

bool currentTestFailed() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info != nullptr && info->result() != nullptr && info->result()->Failed();
}

void failCurrentTest(const std::string& what) { ADD_FAILURE() << what; }

}  // namespace gridlog::testing
