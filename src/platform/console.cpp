// The parts of the host's console that need no host call, the same on every host: written
// over console_posix.cpp and console_win32.cpp.
#include "platform/console.h"

#include "platform/terminal_posix.h"

namespace gridlog {

namespace terminal {

void restoreModeDiscardingInput() {
  // The mode put back, then the input dropped: not at once with TCSAFLUSH on POSIX, which would
  // wait for the output to drain, for ever on a terminal nobody reads.
  restoreMode();
  discardPendingInput();
}

}  // namespace terminal

TerminalConsole::TerminalConsole() { terminal::saveMode(); }

TerminalConsole::~TerminalConsole() = default;

void TerminalConsole::endAtLineStart() {
  if (!atLineStart_) write("\n");
}

}  // namespace gridlog
