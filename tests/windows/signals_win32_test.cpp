// Console events on Windows: what each one does before, during and after the game, and a
// console's close handed to the handler. Real Ctrl-C, in a console of its own, is in
// launch_win32_test.cpp (Wine hands out Ctrl-C but neither Ctrl-Break nor a console's close).
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>

#include "platform/signals.h"
#include "platform/signals_win32.h"
#include "platform/sleep.h"
#include "util/run_end.h"

namespace gridlog::testing {
namespace {

using signals::EventOutcome;

TEST(ConsoleEvents, EachEndsTheRunAsItsPosixSignalWouldAndNeverUndoesUnderARunningGame) {
  struct Case {
    EventOutcome expected;
    DWORD consoleEvent;
    bool gameRuns;
    bool gameJustEnded;
  };
  const Case cases[] = {
      {EventOutcome::endTheRun, CTRL_C_EVENT, false, false},
      {EventOutcome::endTheRun, CTRL_BREAK_EVENT, false, false},
      {EventOutcome::heldForTheGame, CTRL_C_EVENT, true, false},
      {EventOutcome::heldForTheGame, CTRL_BREAK_EVENT, true, false},
      // The game's own Ctrl-C, whose thread in the tool ran only after the game had ended.
      {EventOutcome::heldForTheGame, CTRL_C_EVENT, false, true},
      {EventOutcome::heldForTheGame, CTRL_BREAK_EVENT, false, true},
      {EventOutcome::endTheRunWithinTheGrace, CTRL_CLOSE_EVENT, false, false},
      {EventOutcome::endTheRunWithinTheGrace, CTRL_LOGOFF_EVENT, false, false},
      {EventOutcome::endTheRunWithinTheGrace, CTRL_SHUTDOWN_EVENT, false, false},
      // Just after the game a close still puts everything back.
      {EventOutcome::endTheRunWithinTheGrace, CTRL_CLOSE_EVENT, false, true},
      {EventOutcome::endNow, CTRL_CLOSE_EVENT, true, false},
      {EventOutcome::endNow, CTRL_SHUTDOWN_EVENT, true, false},
      {EventOutcome::notOurs, 42, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "event " << c.consoleEvent << (c.gameRuns ? " while the game runs" : "")
                                      << (c.gameJustEnded ? " just after the game" : ""));
    EXPECT_EQ(c.expected, signals::outcomeOf(c.consoleEvent, c.gameRuns, c.gameJustEnded));
  }
}

TEST(ConsoleEvents, AGameEndedCountsAsJustEndedForTheGraceOnly) {
  const ULONGLONG end = 100000;
  EXPECT_FALSE(signals::justEnded(end, 0)) << "no game has ended yet";
  EXPECT_TRUE(signals::justEnded(end, end));
  EXPECT_TRUE(signals::justEnded(end + signals::gameEndGraceMs, end));
  EXPECT_FALSE(signals::justEnded(end + signals::gameEndGraceMs + 1, end));
}

TEST(ConsoleEvents, TheScreenNamesThemAsTheLinuxBuildDoes) {
  EXPECT_EQ("SIGINT", signals::name(SIGINT));
  EXPECT_EQ("SIGHUP", signals::name(signals::consoleClosed));
}

DWORD WINAPI closeTheConsole(LPVOID) { return static_cast<DWORD>(signals::onConsoleEvent(CTRL_CLOSE_EVENT)); }

// Wine never closes a console, so the test hands the handler the event as Windows would, on a
// thread of its own.
TEST(ConsoleEvents, AConsoleCloseUnwindsTheRunWhileItsThreadWaitsAndEndsNothingUnderTheGame) {
  signals::install();
  signals::resetForTests();
  {
    // While the game runs: the handler returns at once (Windows then ends the tool, and its
    // job the game) and the run records nothing to undo.
    signals::GameRunning running;
    HANDLE handler = ::CreateThread(nullptr, 0, closeTheConsole, nullptr, 0, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(handler, 5000)) << "the handler kept the tool under the game";
    ::CloseHandle(handler);
    EXPECT_EQ(0, signals::pending());
  }
  // Before the game: the run's wait ends with the hang-up, and the handler's thread has not
  // returned (Windows would end the process when it did): the run has its 5 s to put back.
  HANDLE handler = ::CreateThread(nullptr, 0, closeTheConsole, nullptr, 0, nullptr);
  int interruptedBy = 0;
  try {
    RealSleeper(1000).sleep(10);
  } catch (const RunEnd& end) {
    interruptedBy = end.signal;
  }
  EXPECT_EQ(signals::consoleClosed, interruptedBy);
  EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(handler, 200)) << "the handler let Windows end the run's restore";
  // The thread stays asleep until the process ends, as it would until the run's end.
  ::CloseHandle(handler);
  signals::resetForTests();
}

// Ctrl-C cutting a wait short is held in launch_win32_test.cpp, in a console of its own.
TEST(RealSleeper, LastsItsSeconds) {
  ULONGLONG start_ms = ::GetTickCount64();
  RealSleeper(50).sleep(2);
  EXPECT_GE(::GetTickCount64() - start_ms, 100U);
}

}  // namespace
}  // namespace gridlog::testing
