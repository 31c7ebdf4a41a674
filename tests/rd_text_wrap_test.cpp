// Text for a terminal: words carried on at the width, a word wider than a line broken and never
// cut, and every --help of gridlog-rd within 80 columns.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rd/text_wrap.h"
#include "testing/rd_run.h"

namespace gridlog::testing {
namespace {

TEST(RdTextWrap, CarriesWordsOnAndBreaksOnlyAWordWiderThanALine) {
  struct Case {
    std::string expected;
    std::string line;
    std::size_t width;
    std::size_t indent;
  };
  const Case cases[] = {
      {"short\n", "short", 10, 2},
      {"one two\n  three\n", "one two three", 10, 2},
      {"one two\nthree\n", "one two three", 7, 0},
      {"a: abcdefg\n  hijklmno\n  pqr\n", "a: abcdefghijklmnopqr", 10, 2},  // a path, broken, never cut
      {"  indented\n    text\n", "  indented text", 10, 4},                 // its own spaces kept
      {"exactly 10\n", "exactly 10", 10, 2},
      {"x\n", "x   ", 10, 2},  // trailing spaces dropped
      {"\n", "", 10, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, rd::wrapLine(c.line, c.width, c.indent)) << c.line;
  // Nothing is lost, whatever the width.
  const std::string text = "race2/resent/defr02l5.res: mismatched: race length is 100 percent, the event's 50";
  for (std::size_t width = 4; width <= 90; ++width) {
    std::istringstream lines(rd::wrapLine(text, width, 2));
    std::string joined;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), width) << width;
      joined += joined.empty() ? line : line.substr(2);
    }
    std::string squeezed;
    for (char ch : text) {
      if (ch != ' ') squeezed += ch;
    }
    std::string joinedSqueezed;
    for (char ch : joined) {
      if (ch != ' ') joinedSqueezed += ch;
    }
    EXPECT_EQ(squeezed, joinedSqueezed) << width;
  }
}

TEST(RdTextWrap, HelpCarriesADescriptionOnUnderItsColumn) {
  const std::string option = "  --event cfg.dat             ";
  const std::string help = option + std::string(30, 'w') + " " + std::string(30, 'v') + "\nshort\n";
  EXPECT_EQ(option + std::string(30, 'w') + "\n" + std::string(option.size(), ' ') + std::string(30, 'v') + "\nshort\n",
            rd::wrapHelp(help, 80));
}

TEST(RdTextWrap, EveryHelpFitsEightyColumns) {
  const std::vector<std::vector<std::string>> commands = {
      {},          {"event"},           {"event", "make"}, {"event", "show"},
      {"package"}, {"package", "show"}, {"season"},        {"season", "show"},
  };
  for (auto command : commands) {
    command.push_back("--help");
    auto run = runRdTool(command);
    EXPECT_EQ(0, run.status);
    std::istringstream lines(run.out);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_LT(3u, count) << run.out;
  }
}

}  // namespace
}  // namespace gridlog::testing
