// Whole sessions run in-process: the dialogue on the test console, the game played by the
// test launcher, the game directory a real temporary directory.
#include <gtest/gtest.h>

#include "driver/session_driver.h"
#include "platform/run_end.h"
#include "support/game_dir.h"
#include "support/test_host.h"

namespace gridlog::testing {
namespace {

int runToEnd(TestHost& t, std::vector<std::string> arguments = {"gridlog"}) {
  SessionState state = stateForArguments(arguments);
  try {
    return runSession(t.host, state);
  } catch (const RunEnd& end) {
    return end.status;
  }
}

TEST(SessionDriver, CompleteRunPutsEveryGameFileBack) {
  GameDir g;
  g.write();
  auto before = g.dir.snapshot();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
    g.dir.write("ABCR07G5.STN", std::string("results table"));
  });
  EXPECT_EQ(0, runToEnd(t)) << t.console.transcript();
  auto after = g.dir.snapshot();
  ASSERT_TRUE(after.count("abcr07g5.res"));
  after.erase("abcr07g5.res");
  after.erase("ABCR07G5.STN");
  EXPECT_EQ(before, after);
  EXPECT_NE(std::string::npos, t.console.transcript().find("\n\nSee you !\n"));
}

}  // namespace
}  // namespace gridlog::testing
