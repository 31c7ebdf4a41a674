// Console events on Windows: what each one does before, during and after the game. Real
// Ctrl-C, in a console of its own, is in launch_win32_test.cpp (Wine hands out Ctrl-C but
// neither Ctrl-Break nor a console's close).
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>

#include "platform/signals.h"
#include "platform/signals_win32.h"
#include "platform/sleep.h"

namespace gridlog::testing {
namespace {

using signals::EventOutcome;

TEST(ConsoleEvents, EachEndsTheRunAsItsPosixSignalWouldAndNeverUndoesUnderARunningGame) {
  struct Case {
    EventOutcome expected;
    DWORD consoleEvent;
    bool gameRuns;
  };
  const Case cases[] = {
      {EventOutcome::endTheRun, CTRL_C_EVENT, false},
      {EventOutcome::endTheRun, CTRL_BREAK_EVENT, false},
      {EventOutcome::heldForTheGame, CTRL_C_EVENT, true},
      {EventOutcome::heldForTheGame, CTRL_BREAK_EVENT, true},
      {EventOutcome::endTheRunWithinTheGrace, CTRL_CLOSE_EVENT, false},
      {EventOutcome::endTheRunWithinTheGrace, CTRL_LOGOFF_EVENT, false},
      {EventOutcome::endTheRunWithinTheGrace, CTRL_SHUTDOWN_EVENT, false},
      {EventOutcome::endNow, CTRL_CLOSE_EVENT, true},
      {EventOutcome::endNow, CTRL_SHUTDOWN_EVENT, true},
      {EventOutcome::notOurs, 42, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "event " << c.consoleEvent << (c.gameRuns ? " while the game runs" : ""));
    EXPECT_EQ(c.expected, signals::outcomeOf(c.consoleEvent, c.gameRuns));
  }
}

TEST(ConsoleEvents, TheScreenNamesThemAsTheLinuxBuildDoes) {
  EXPECT_EQ("SIGINT", signals::name(SIGINT));
  EXPECT_EQ("SIGHUP", signals::name(signals::consoleClosed));
}

// Ctrl-C cutting a wait short is held in launch_win32_test.cpp, in a console of its own.
TEST(RealSleeper, LastsItsSeconds) {
  ULONGLONG start_ms = ::GetTickCount64();
  RealSleeper(50).sleep(2);
  EXPECT_GE(::GetTickCount64() - start_ms, 100U);
}

}  // namespace
}  // namespace gridlog::testing
