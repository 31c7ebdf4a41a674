// The parts of the host's console that need no host call, the same on every host: written
// over console_posix.cpp and console_win32.cpp.
#include "platform/console.h"

#include <optional>
#include <string>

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

std::optional<std::string> TerminalConsole::readByteLine() {
  std::string line;
  for (;;) {
    auto byte = readByte();
    if (!byte) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (*byte == '\n') {
      // The terminal echoes the Enter: the cursor stands at column 1 after a typed line.
      if (terminal::inputIsTerminal()) atLineStart_ = true;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.push_back(static_cast<char>(*byte));
  }
}

void TerminalConsole::endAtLineStart() {
  if (!atLineStart_) write("\n");
}

}  // namespace gridlog
