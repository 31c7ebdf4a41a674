// Plain file names: the only form a name from outside may take.
//
// The track name, the field list name and every car file name come from files that the league
// hands around. Each becomes part of a path; a name with a separator, a drive or ".." could
// make the tool create, rename or write a file outside the game's TRACKS and CARS directories.
// DOS (and Windows after it) takes a few more names as something other than a file: a device
// name (CON, NUL, AUX, PRN, COM1 to COM9, LPT1 to LPT9, and Windows' COM and LPT with a
// superscript digit, of which code page 437 has only the byte 0xFD, "²") in any letter case
// and with any extension is the device, so opening "con.car" would read the console; a dot or a blank at
// the end of a name is dropped, so "car1.car." is another file's name; and <>"|?* are
// wildcards and redirections, never part of a file's name. Every host refuses them alike, so
// that a field list means the same on each.
#pragma once

#include <string>
#include <string_view>

namespace gridlog {

namespace plain_name_detail {

constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool sameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace plain_name_detail

// A reserved DOS device name, with or without an extension: the part before the first dot
// (blanks before that dot do not count, as DOS and Windows drop them) is one of the devices,
// whatever follows that dot ("con.car.txt" is the console too). Windows takes "COM²" and
// "LPT²" as ports as well; their DOS bytes hold the superscript as code page 437's 0xFD.
constexpr bool isDosDeviceName(std::string_view name) {
  using plain_name_detail::sameFolded;
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "NUL", "AUX", "PRN"}) {
    if (sameFolded(base, device)) return true;
  }
  constexpr char superscriptTwo = '\xFD';
  if (base.size() == 4 && ((base[3] >= '1' && base[3] <= '9') || base[3] == superscriptTwo)) {
    std::string_view stem = base.substr(0, 3);
    return sameFolded(stem, "COM") || sameFolded(stem, "LPT");
  }
  return false;
}

constexpr bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (std::string_view("\\/:<>\"|?*").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !isDosDeviceName(name);
}

// The name as it can be shown on the screen: control characters become "?".
inline std::string printableName(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    out.push_back((u < 0x20 || u == 0x7F) ? '?' : c);
  }
  return out;
}

}  // namespace gridlog
