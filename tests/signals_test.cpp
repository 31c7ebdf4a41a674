// A Ctrl-C at the tool's own prompt on both hosts: recorded, not acted on in the handler, and
// the run unwound by the same interruption, which the screen names as the Linux build does. The host delivers it
// (testing/interrupts.h): SIGINT on POSIX, the console's CTRL_C_EVENT on Windows. What only POSIX has (every other
// signal, their dispositions, the end by one) is in signals_posix_test.cpp; Windows' other console events in
// tests/windows/signals_win32_test.cpp.
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <csignal>

#include "testing/interrupts.h"
#include "util/run_end.h"

namespace gridlog::testing {
namespace {

TEST(Signals, ACtrlCAtAPromptIsRecordedAndUnwindsTheRunAtItsNextWait) {
  signals::install();
  forgetInterrupts();
  EXPECT_EQ(0, signals::pending());
  EXPECT_NO_THROW(signals::unwindIfPending());

  pressCtrlC();
  EXPECT_EQ(SIGINT, signals::pending());
  EXPECT_EQ("SIGINT", signals::name(signals::pending()));
  int interruptedBy = 0;
  try {
    signals::unwindIfPending();
  } catch (const RunEnd& end) {
    interruptedBy = end.signal;
  }
  EXPECT_EQ(SIGINT, interruptedBy);
  // Until the run has acted on it, the interruption stays: every later wait unwinds as well.
  EXPECT_THROW(signals::unwindIfPending(), RunEnd);
  EXPECT_EQ(SIGINT, signals::pending());
  forgetInterrupts();
  EXPECT_EQ(0, signals::pending());
}

}  // namespace
}  // namespace gridlog::testing
