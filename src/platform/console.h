// Console: the driver's text screen and keyboard.
//
// The dialogue is written for an 80x25 DOS text screen: prompts stand on fixed rows, typed
// lines are echoed, single keys are read unechoed. Everything above the platform talks to this
// interface; the host's own console (terminal_posix.h: TerminalConsole) maps it onto a VT100
// terminal, a Win32 console or a plain byte stream, and the tests use a console that keeps an
// 80x25 screen of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gridlog {

class Console {
 public:
  // A key that answers nothing: an arrow or function key (a whole escape sequence).
  static constexpr int noAnswerKey = 0x100;

  virtual ~Console() = default;

  virtual void clearScreen() = 0;                 // cursor to row 1, column 1
  virtual void moveTo(int row, int column) = 0;   // both count from 1
  virtual void clearToEndOfRow() = 0;             // the cursor stays
  virtual void write(std::string_view text) = 0;  // "\n" moves to column 1 of the next row

  // One typed line with echo, ended by Enter (the line end is not part of it);
  // nothing when the input has ended.
  virtual std::optional<std::string> readLine() = 0;
  // One key without echo (a byte 0..255, or noAnswerKey); nothing when the input has ended.
  virtual std::optional<int> readKey() = 0;

  // From the briefing until the game starts: keys that the driver types are not echoed over the
  // briefing, and the launch discards them, so that the game starts with a clean keyboard. The
  // tool's own prompts are over by then; their typed-ahead keys are never discarded.
  virtual void holdKeysForGame() {}

  // Clear row N: place the cursor on column 1 of row N and clear to the end of the row.
  void clearRow(int row) {
    moveTo(row, 1);
    clearToEndOfRow();
  }
};

}  // namespace gridlog
