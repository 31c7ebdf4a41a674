// The test console must draw as the driver's VT100 does, or the row checks of the dialogue
// tests prove nothing: a wrap at column 80 only when the next character comes, "\n" to
// column 1 of the next row, a scroll at the bottom, typed lines echoed with their Enter.
#include "testing/test_console.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace gridlog::testing {
namespace {

TEST(TestConsole, WrapsAtColumnEightyOnlyWhenTheNextCharacterComes) {
  struct Case {
    std::vector<std::string> rows;  // rows 1, 2, 3 afterwards
    std::string text;
  };
  const std::string full(80, 'x');
  const Case cases[] = {
      {{full, "next", ""}, full + "\nnext"},  // exactly 80 columns, then a line break: no empty row
      {{full, "", "next"}, full + "\n\nnext"},
      {{full, "yz", ""}, full + "yz"},  // the 81st character wraps
      {{full.substr(0, 79), "next", ""}, full.substr(0, 79) + "\nnext"},
  };
  for (const auto& c : cases) {
    TestConsole console;
    console.write(c.text);
    EXPECT_EQ(c.rows, (std::vector<std::string>{console.row(1), console.row(2), console.row(3)})) << c.text;
  }
}

TEST(TestConsole, CursorMovesAndClearsAsAVt100) {
  TestConsole console;
  console.write("abcdefgh");
  console.moveTo(1, 4);
  console.clearToEndOfRow();
  EXPECT_EQ("abc", console.row(1));
  EXPECT_EQ(4, console.cursorColumn()) << "the cursor stays where the clear began";
  console.write(std::string(77, 'x'));  // up to column 80: the wrap is still pending
  console.moveTo(1, 2);
  console.write("Z");
  EXPECT_EQ("aZc" + std::string(77, 'x'), console.row(1));
  EXPECT_EQ("", console.row(2)) << "placing the cursor cancels a pending wrap";
}

TEST(TestConsole, ScrollsAtTheBottomRow) {
  TestConsole console;
  for (int row = 1; row <= TestConsole::rows; ++row) console.write("row " + std::to_string(row) + "\n");
  EXPECT_EQ("row 2", console.row(1));
  EXPECT_EQ("row 25", console.row(24));
  EXPECT_EQ("", console.row(25));
  EXPECT_EQ(25, console.cursorRow());
}

TEST(TestConsole, EchoesTypedLinesButNotKeys) {
  TestConsole console;
  console.line("game.exe").key('y');
  console.write("exe: ");
  EXPECT_EQ(std::optional<std::string>("game.exe"), console.readLine());
  EXPECT_EQ(std::optional<int>('y'), console.readKey());
  EXPECT_EQ("exe: game.exe\n", console.transcript());
  EXPECT_EQ(2, console.cursorRow());
  EXPECT_FALSE(console.readKey());
  EXPECT_FALSE(console.readLine());
  EXPECT_EQ(2, console.endOfInputReads());
}

TEST(TestConsole, AStrictScriptFailsWhenALineMeetsAKeyRead) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestConsole console;
        console.strictScript().line("y");
        console.readKey();
      },
      "reads a key where the script has the line");
  EXPECT_NONFATAL_FAILURE(
      {
        TestConsole console;
        console.strictScript().key('7');
        console.readLine();
      },
      "reads a line where the script has the key");
}

TEST(TestConsole, AToolThatReadsOnAfterTheEndFailsInsteadOfHanging) {
  TestConsole console;
  EXPECT_THROW(for (;;) console.readKey(), std::logic_error);
  EXPECT_GT(console.endOfInputReads(), 1);
}

}  // namespace
}  // namespace gridlog::testing
