// The Windows build's names: code page 437 both ways, and the "\\?\" path that Windows is
// handed for each form of a host path. No host call: held on Linux too.
#include "platform/windows_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace gridlog::windows_names {
namespace {

TEST(WindowsNames, EveryByteRoundTripsThroughCodePage437) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::u16string wide = wideOf(all);
  ASSERT_EQ(wide.size(), all.size());
  EXPECT_EQ(dosBytesOf(wide), all);
  // Each byte its own character: no two bytes share one.
  for (int b = 0x80; b < 256; ++b) EXPECT_EQ(byteOf(characterOf(static_cast<std::uint8_t>(b))), b);
  // As DOSBox shows them.
  EXPECT_EQ(characterOf(0x82), u'\u00E9');  // é
  EXPECT_EQ(characterOf(0x9A), u'\u00DC');  // Ü
  EXPECT_EQ(characterOf(0xE1), u'\u00DF');  // ß
  EXPECT_EQ(characterOf(0xFF), u'\u00A0');  // no-break space
  EXPECT_EQ(characterOf('A'), u'A');
  // A character code page 437 lacks has no DOS name: "€", "Ł", a CJK ideograph.
  for (char16_t lacking : {u'\u20AC', u'\u0141', u'\u4E2D'}) {
    EXPECT_EQ(byteOf(lacking), std::nullopt);
    EXPECT_EQ(dosBytesOf(std::u16string(u"CAR") + lacking), std::nullopt);
  }
}

TEST(WindowsNames, EveryPathIsHandedToWindowsAsAnExtendedAbsolutePath) {
  struct Case {
    const char* host;
    const char16_t* current;
    const char16_t* expected;  // nullptr: no path
  };
  const Case cases[] = {
      {"CARS/car1.car", u"C:\\Games\\GP", u"\\\\?\\C:\\Games\\GP\\CARS\\car1.car"},
      {"CARS\\car1.car", u"C:\\Games\\GP", u"\\\\?\\C:\\Games\\GP\\CARS\\car1.car"},
      {"./TRACKS/../CARS//x.car", u"C:\\Games\\GP\\", u"\\\\?\\C:\\Games\\GP\\CARS\\x.car"},
      // ".." never leaves the drive's root.
      {"../../../../x", u"C:\\GP", u"\\\\?\\C:\\x"},
      {".", u"C:\\GP", u"\\\\?\\C:\\GP"},
      {".", u"C:\\", u"\\\\?\\C:\\"},
      // A drive letter and a UNC prefix make a name absolute; a leading "\" is the drive's root.
      {"D:\\GAME\\RACE.CFG", u"C:\\GP", u"\\\\?\\D:\\GAME\\RACE.CFG"},
      {"d:/game", u"C:\\GP", u"\\\\?\\d:\\game"},
      {"D:game", u"C:\\GP", u"\\\\?\\D:\\game"},
      {"D:", u"C:\\GP", u"\\\\?\\D:\\"},
      {"\\GAME\\x", u"C:\\GP", u"\\\\?\\C:\\GAME\\x"},
      {"/GAME/x", u"C:\\GP", u"\\\\?\\C:\\GAME\\x"},
      {"\\\\league\\share\\GP\\x.car", u"C:\\GP", u"\\\\?\\UNC\\league\\share\\GP\\x.car"},
      {"//league/share/../x", u"C:\\GP", u"\\\\?\\UNC\\league\\share\\x"},
      {"\\\\league", u"C:\\GP", nullptr},
      // The current directory in each form Windows reports.
      {"x", u"\\\\league\\share\\GP", u"\\\\?\\UNC\\league\\share\\GP\\x"},
      {"\\x", u"\\\\league\\share\\GP", u"\\\\?\\UNC\\league\\share\\x"},
      {"x", u"\\\\?\\C:\\very\\long", u"\\\\?\\C:\\very\\long\\x"},
      {"x", u"\\\\?\\UNC\\league\\share\\GP", u"\\\\?\\UNC\\league\\share\\GP\\x"},
      {"x", u"", nullptr},
      // Taken as it is: a trailing dot or blank stays (the plain-name rule refuses those).
      {"car1.car.", u"C:\\GP", u"\\\\?\\C:\\GP\\car1.car."},
      {"car1.car ", u"C:\\GP", u"\\\\?\\C:\\GP\\car1.car "},
      // DOS bytes become code page 437's characters.
      {"CARS/\x82T\x90.car", u"C:\\GP", u"\\\\?\\C:\\GP\\CARS\\\u00E9T\u00C9.car"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    auto path = extendedPath(c.host, c.current);
    if (c.expected == nullptr) {
      EXPECT_EQ(path, std::nullopt);
    } else {
      EXPECT_EQ(path, std::u16string(c.expected));
    }
  }
}

TEST(WindowsNames, AbsoluteNames) {
  for (const char* name : {"C:\\GP", "c:", "z:x", "\\GP", "/GP", "\\\\league\\share"})
    EXPECT_TRUE(isAbsolute(name)) << name;
  for (const char* name : {"GP", "CARS\\x", "1:x", ":x", ""}) EXPECT_FALSE(isAbsolute(name)) << name;
}

// A program's argument as Windows hands it (UTF-16) in the bytes of the program's paths:
// gridlog's DOS names (code page 437) and gridlog-rd's UTF-8. A character those bytes lack is
// refused, never turned into "?" (which would name another file, or be a wildcard).
TEST(WindowsNames, AnArgumentInThePathBytesOfEachProgram) {
  struct Case {
    std::optional<std::string> dosBytes;
    std::optional<std::string> utf8;
    std::u16string argument;
  };
  const Case cases[] = {
      {"CARS\\car1.car", "CARS\\car1.car", u"CARS\\car1.car"},
      {"", "", u""},
      {"caf\x82", "caf\xC3\xA9", u"caf\u00E9"},  // é: in both
      {"\xEA"
       "mega",
       "\xCE\xA9mega", u"\u03A9mega"},                      // Ω: in 437, not in the ANSI page 1252
      {"\x9C", "\xC2\xA3", u"\u00A3"},                      // £
      {std::nullopt, "\xE2\x82\xAC", u"\u20AC"},            // €: not in 437
      {std::nullopt, "\xE6\x97\xA5.exe", u"\u65E5.exe"},    // a CJK character
      {std::nullopt, "\xF0\x9F\x8F\x81", u"\xD83C\xDFC1"},  // a character beyond 16 bits
      {std::nullopt, std::nullopt, u"a\xD83C"},             // half a surrogate pair
      {std::nullopt, std::nullopt, u"\xDFC1z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.utf8));
    EXPECT_EQ(c.dosBytes, dosBytesOf(c.argument));
    EXPECT_EQ(c.utf8, utf8Of(c.argument));
  }
}

}  // namespace
}  // namespace gridlog::windows_names
