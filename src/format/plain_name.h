// Plain file names: the only form a name from outside may take.
//
// The track name, the field list name and every car file name come from files that the league
// hands around. Each becomes part of a path; a name with a separator, a drive or ".." could
// make the tool create, rename or write a file outside the game's TRACKS and CARS directories.
#pragma once

#include <string>
#include <string_view>

namespace gridlog {

constexpr bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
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
