// The console of the host process (TerminalConsole), built by the host's services alone, and
// the terminal mode the tool found at its start, kept so that every way out (the game's end, a
// signal, the end of the run) puts it back. The Windows console (console_win32.cpp) keeps the
// same promises on a Win32 console.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace gridlog {

// The console of the host process: standard input and output (console_posix.cpp,
// console_win32.cpp). Output is written through at once, so nothing is still unwritten when the
// tool reads, sleeps or runs the game.
class TerminalConsole final : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clearScreen() override;
  void moveTo(int row, int column) override;
  void clearToEndOfRow() override;
  void write(std::string_view text) override;
  std::optional<std::string> readLine() override;
  std::optional<int> readKey() override;
  void holdKeysForGame() override;

  // Writes one line break when the cursor is not at column 1, so that the driver's shell
  // prompt stands at the start of a line of its own after the tool's last message.
  void endAtLineStart();

 private:
  // The next byte of input: the one held back, or one read (nothing at the input's end or when
  // timeout_ms passes first; -1 waits as long as it takes).
  std::optional<unsigned char> readByte(int timeout_ms = -1);
  // A typed line read byte by byte (a POSIX terminal in its line mode, a pipe, a file), without
  // its LF or CR LF; nothing when the input ended before any byte of it (console.cpp).
  std::optional<std::string> readByteLine();

  bool atLineStart_ = true;
  // A byte that came within an escape sequence's time after a lone ESC: the next key.
  std::optional<unsigned char> heldByte_;
};

}  // namespace gridlog

namespace gridlog::terminal {

// Opens /dev/null on any of descriptors 0, 1 and 2 that the tool was started without, before
// anything else takes their numbers: the signal pipe on descriptor 0 would be read as keys. A
// closed standard input is then the end of input.
void openMissingStandardDescriptors();

// Remembers the mode of standard input when it is a terminal (the first call only).
void saveMode();
// Puts the remembered mode back (TCSANOW: nothing typed is discarded).
void restoreMode();
// The same, and what was typed but not read yet is dropped with it: right before the game
// starts, so that keys typed during the briefing's waits never reach the game.
void restoreModeDiscardingInput();
// Drops input that is pending on the terminal (after the game, which may leave some).
void discardPendingInput();
bool inputIsTerminal();

}  // namespace gridlog::terminal
