// The plain-name rule, as a table: what a track name, a field list name or a car file name
// from the league's files may be. The same table runs in the Windows build, where a DOS device
// name or a trailing dot would reach the system as a device or as another file.
#include <gtest/gtest.h>

#include <string>

#include "format/field_list_format.h"
#include "format/plain_name.h"
#include "util/byte_reader.h"

namespace gridlog {
namespace {

TEST(PlainName, TheRuleAsATable) {
  struct Case {
    std::string name;
    bool plain;
  };
  const Case cases[] = {
      {"car0.car", true},
      {"OVAL", true},
      {"gn.lst", true},
      {"a", true},
      {"x.y.z", true},
      {".car", true},      // a name that starts with a dot is a name
      {"a b.car", true},   // a blank inside is a character of the name
      {"cons.car", true},  // a device's name is only the whole base
      {"connect", true},
      {"nul0.car", true},
      {"com0.car", true},  // COM0 and LPT0 are no devices
      {"lpt0", true},
      {"com10.car", true},
      {"comx.car", true},
      {"au.car", true},
      {"car\xe9.car", true},  // a byte outside ASCII is DOS's code page's letter
      {"", false},
      {".", false},
      {"..", false},
      {"a\\b", false},
      {"a/b", false},
      {"c:x", false},
      {"car\x01.car", false},
      {"car\x7f.car", false},
      // the device names, in any letter case and with any extension
      {"con", false},
      {"CON", false},
      {"con.car", false},
      {"Con.Car", false},
      {"nul", false},
      {"NUL.LST", false},
      {"aux.lst", false},
      {"prn.txt", false},
      {"com1", false},
      {"COM9.CAR", false},
      {"lpt1.car", false},
      {"Lpt9", false},
      {"con.tar.gz", false},
      {"con .car", false},  // blanks before the dot are dropped: still the console
      {"CON  .car", false},
      {"con.car.txt", false},  // the base ends at the first dot
      {"nul .a.b", false},
      // Windows' ports with a superscript two, code page 437's 0xFD
      {"COM\xFD", false},
      {"com\xFD.car", false},
      {"Lpt\xFD.LST", false},
      {"lpt\xFD .car", false},
      {"com\xFD\xFD.car", true},  // a longer base is no port
      {"com\xFC.car", true},      // 0xFC is no superscript digit
      {"con\xFD.car", true},
      {"nul.", false},
      // a dot or a blank at the end is dropped by DOS: another file's name
      {"car1.car.", false},
      {"car1.car ", false},
      {"car1.", false},
      {"oval ", false},
      // wildcards and redirections
      {"car<.car", false},
      {"car>.car", false},
      {"car\".car", false},
      {"car|.car", false},
      {"car?.car", false},
      {"*.car", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.plain, isPlainFileName(c.name)) << "'" << printableName(c.name) << "'";
  }
}

// The field list's reading refuses such a name as it reads it, before a car file of the list
// is looked for: the list's first bad entry is the fault.
TEST(PlainName, FieldListNamingADeviceIsRefusedAsItIsRead) {
  auto entry = [](const std::string& name) {
    Bytes out{static_cast<std::uint8_t>(name.size()), 0, 0, 0};
    out.insert(out.end(), name.begin(), name.end());
    return out;
  };
  struct Case {
    std::string name;
    std::string fault;
  };
  const Case cases[] = {
      {"CON.CAR", "entry 2, 'con.car', is not a plain file name"},
      {"NUL", "entry 2, 'nul', is not a plain file name"},
      {"Aux.Lst", "entry 2, 'aux.lst', is not a plain file name"},
      {"car1.car.", "entry 2, 'car1.car.', is not a plain file name"},
  };
  for (const auto& c : cases) {
    Bytes list = entry("car0.car");
    for (const auto& part : {entry(c.name), entry("car2.car")}) list.insert(list.end(), part.begin(), part.end());
    EXPECT_EQ(c.fault, parseFieldList(list, 3).fault);
  }
}

}  // namespace
}  // namespace gridlog
