// The host's part of testing/interrupts.h on Windows: Ctrl-C is the console's CTRL_C_EVENT,
// handed to the tool's handler as Windows does (on a thread of its own, but a Ctrl-C's handler
// returns at once, so here it is called directly).
#include <windows.h>

#include "platform/signals_win32.h"
#include "testing/interrupts.h"

namespace gridlog::testing {

void pressCtrlC() { signals::onConsoleEvent(CTRL_C_EVENT); }

void forgetInterrupts() { signals::resetForTests(); }

}  // namespace gridlog::testing
