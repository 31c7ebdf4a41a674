// TestConsole: an 80x25 text screen and a scripted keyboard, so that a session can run
// in-process and a test can assert what stands on row 12.
//
// Output is drawn as a VT100 would: "\n" goes to column 1 of the next row, the cursor wraps
// at column 80 only when the next character comes, the screen scrolls at the bottom. Typed
// lines are echoed with their Enter, as the terminal's echo would; keys are not echoed.
//
// It is the console of the fuzz targets too: a script of the one answer a target gives, and the
// transcript of what the step wrote.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/console.h"
#include "testing/test_outcome.h"

namespace gridlog::testing {

class TestConsole final : public Console {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  TestConsole();

  // The script: what the driver types, in order. When it runs out the input has ended.
  TestConsole& line(std::string text);
  TestConsole& key(int key);
  TestConsole& keys(const std::string& keys);
  // Runs an action (for example, raising a signal) when the script reaches this point.
  TestConsole& then(std::function<void()> action);
  // From now on a typed line where the tool reads a key (or a key where it reads a line) is a
  // test failure (reported through `report`), instead of being taken as the line's first
  // character or a one-key line.
  using ScriptReport = void (*)(const std::string& what);
  TestConsole& strictScript(ScriptReport report = failCurrentTest);

  void clearScreen() override;
  void moveTo(int row, int column) override;
  void clearToEndOfRow() override;
  void write(std::string_view text) override;
  std::optional<std::string> readLine() override;
  std::optional<int> readKey() override;

  // Row N (1-based) without its trailing blanks.
  std::string row(int n) const;
  std::string screen() const;  // all rows, one per line
  // Everything written, in order, with the echoed lines (no cursor movements).
  const std::string& transcript() const { return transcript_; }
  int cursorRow() const { return row_ + 1; }
  int cursorColumn() const { return column_ + 1; }
  bool scriptUsedUp() const { return script_.empty(); }
  int clearScreenCount() const { return clears_; }
  // How often a read was answered with the end of the input. A tool that reads on after the
  // end would loop for ever on a closed terminal; after a few hundred such reads the console
  // throws std::logic_error so that the test fails instead of hanging.
  int endOfInputReads() const { return endOfInputReads_; }

 private:
  using Entry = std::variant<std::string, int, std::function<void()>>;
  void put(char c);
  void newline();
  void runActions();
  std::nullopt_t endOfInput();

  std::array<std::string, rows> screen_;
  int row_ = 0;
  int column_ = 0;
  bool pendingWrap_ = false;
  std::deque<Entry> script_;
  std::string transcript_;
  int clears_ = 0;
  int endOfInputReads_ = 0;
  ScriptReport strict_ = nullptr;
};

}  // namespace gridlog::testing
