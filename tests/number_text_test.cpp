// The DOS compiler's text-to-long rule on a 32-bit long, and the low 16 bits the race number
// and the lap count keep of it.
#include "util/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace gridlog::testing {
namespace {

TEST(NumberText, TextToLongAsTheDosCompilerDid) {
  struct Case {
    std::int32_t expected;
    std::string text;
  };
  const Case cases[] = {
      {7, "7"},
      {7, " 7"},
      {7, " \t\n\v\f\r7"},  // every white space is skipped
      {7, "+7"},
      {-3, "-3"},
      {7, "07abc"},  // digits up to the first other character
      {200, "200 laps"},
      {12, "12.9"},
      {0, ""},
      {0, "   "},
      {0, "abc"},
      {0, "+"},
      {0, "-"},
      {0, "+-7"},  // one sign only
      {0, "- 7"},  // no blank after the sign
      {0, "x7"},
      {0, "0x10"},
      {65543, "65543"},
      {1, "0000000000000000000000000001"},  // leading zeros never overflow
      {2147483647, "2147483647"},
      {2147483647, "2147483648"},  // saturates at the ends of a 32-bit long
      {2147483647, "4294967496"},
      {2147483647, "99999999999999999999999999999"},
      {-2147483647 - 1, "-2147483648"},
      {-2147483647 - 1, "-2147483649"},
      {-2147483647 - 1, "-99999999999999999999999999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, textToLong32(c.text)) << '"' << c.text << '"';
}

TEST(NumberText, TheLowSixteenBitsAsASignedNumber) {
  struct Case {
    std::int16_t expected;
    std::int32_t value;
  };
  const Case cases[] = {
      {7, 7},
      {7, 65543},  // race "65543" is race 7
      {-1, 65535},
      {-32768, 32768},
      {32767, 32767},
      {-1, 2147483647},  // "4294967496" saturates, and its low 16 bits are all set
      {0, -2147483647 - 1},
      {-3, -3},
      {7, -65529},  // 0xFFFF0007
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, low16(c.value)) << c.value;
}

TEST(NumberText, TextThroughTheLowSixteenBits) {
  struct Case {
    std::int16_t expected;
    std::string text;
  };
  const Case cases[] = {
      {7, "65543"}, {-1, "4294967496"},  // not 200: the conversion saturates before the cut
      {200, "200"}, {0, "-2147483649"}, {-31072, "100000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, low16(textToLong32(c.text))) << c.text;
}

}  // namespace
}  // namespace gridlog::testing
