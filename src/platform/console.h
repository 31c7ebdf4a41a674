// Console: the driver's text screen and keyboard.
//
// The dialogue is written for an 80x25 DOS text screen: prompts stand on fixed rows, typed
// lines are echoed, single keys are read unechoed. Everything above the platform talks to this
// interface; the POSIX console maps it onto a VT100 terminal (or a plain byte stream), and the
// tests use a console that keeps an 80x25 screen of its own.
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

// The console of the host process: standard input and output (console_posix.cpp). Output is
// written through at once, so nothing is still unwritten when the tool reads, sleeps or runs
// the game.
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

  bool atLineStart_ = true;
  // A byte that came within an escape sequence's time after a lone ESC: the next key.
  std::optional<unsigned char> heldByte_;
};

}  // namespace gridlog
