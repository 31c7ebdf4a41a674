// FixedText: the DOS record's text fields, which cut on assignment and always end with a zero.
#include "util/fixed_text.h"

#include <gtest/gtest.h>

namespace gridlog::testing {
namespace {

// Exercises FixedText<N> as a zero-filled buffer of N bytes that holds at most N - 1 characters:
// cutting and clearing on assignment, the fits check, ASCII case changes and the empty state. Each
// test builds its own fields, so none relies on another's state.
TEST(FixedText, AssignmentKeepsWhatFitsAndTheZero) {
  struct Case {
    std::string expected;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"race.cfg", "race.cfg"},
      {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},   // exactly 12: whole
      {"ABCDEFGHIJKL", "ABCDEFGHIJKLM"},  // 13: cut to 12
      {"ABCDEFGHIJKL", std::string(300, 'A').replace(0, 12, "ABCDEFGHIJKL")},
      {"ab", std::string("ab\0cd", 5)},  // a zero ends the field, as in the record
  };
  for (const auto& c : cases) {
    FixedText<13> field;
    field = c.text;
    EXPECT_EQ(c.expected, field.view()) << c.text;
    EXPECT_EQ(c.expected.size(), field.size());
    // Twelve characters fill indexes 0 to 11, so index 12 must hold the zero even when the text
    // was cut.
    EXPECT_EQ('\0', field.raw()[12]) << c.text;
    EXPECT_EQ(c.expected, std::string(field.c_str())) << c.text;
  }
}

TEST(FixedText, AShorterAssignmentLeavesNothingOfTheLongerOne) {
  FixedText<13> field("nascar2.exe");
  field = "a.b";
  EXPECT_EQ("a.b", field.view());
  // Starts at 3, just past "a.b". The longer name filled indexes 0 to 10, so a copy that only
  // wrote a new end would leave its letters from index 4 on.
  for (std::size_t i = 3; i < 13; ++i) EXPECT_EQ('\0', field.raw()[i]) << i;  // the record stays zeroed
}

TEST(FixedText, FitsTellsWhetherAssignmentWouldCut) {
  EXPECT_EQ(14u, FixedText<15>::capacity);
  EXPECT_TRUE(FixedText<15>::fits("12345678901234"));
  EXPECT_FALSE(FixedText<15>::fits("123456789012345"));
  // One byte has room for the ending zero alone, so its capacity is 0 and only the empty text
  // fits.
  EXPECT_TRUE(FixedText<1>::fits(""));
  EXPECT_FALSE(FixedText<1>::fits("x"));
}

TEST(FixedText, CaseChangesAreAsciiAndInPlace) {
  // The last two bytes lie above the ASCII range and must come through both changes untouched, as
  // must the backslash, hyphen and digit.
  FixedText<20> text("Zephatr\\Oval-1 \xC3\xA9");
  text.upperInPlace();
  EXPECT_EQ("ZEPHATR\\OVAL-1 \xC3\xA9", text.view());
  text.lowerInPlace();
  EXPECT_EQ("zephatr\\oval-1 \xC3\xA9", text.view());
  EXPECT_EQ("NASCAR2.EXE", upperAscii("nascar2.exe"));
  EXPECT_EQ("nascar2.exe", lowerAscii("NASCAR2.EXE"));
}

TEST(FixedText, TheRecordStartsEmpty) {
  FixedText<66> directory;
  EXPECT_TRUE(directory.empty());
  EXPECT_EQ("", directory.view());
  directory = "TRACKS";
  EXPECT_FALSE(directory.empty());
  EXPECT_TRUE(directory == "TRACKS");
}

}  // namespace
}  // namespace gridlog::testing
