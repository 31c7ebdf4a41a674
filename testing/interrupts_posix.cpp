// The host's part of testing/interrupts.h on POSIX: Ctrl-C is SIGINT.
#include <csignal>

#include "platform/signals_posix.h"
#include "testing/interrupts.h"

namespace gridlog::testing {

void pressCtrlC() { std::raise(SIGINT); }

void forgetInterrupts() {
  signals::resetForTests();
  signals::drainWake();
}

}  // namespace gridlog::testing
