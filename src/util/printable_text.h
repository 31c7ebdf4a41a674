// Printable text: a name that came from the host's file system, as it may stand on the
// driver's screen.
//
// A host file name may hold any byte but "/" and the zero: an escape sequence in a name would
// move the cursor or change the terminal's mode. So a control character, DEL and every byte
// outside ASCII are shown as "\x" and two hex digits (the form the initials' refusal uses).
#pragma once

#include <string>
#include <string_view>

namespace gridlog {

inline std::string printableText(std::string_view text) {
  constexpr const char* hexDigits = "0123456789abcdef";
  std::string shown;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) {
      shown += "\\x";
      shown += hexDigits[u >> 4];
      shown += hexDigits[u & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace gridlog
