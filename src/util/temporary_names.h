// The temporary names of a file that is written whole: the new bytes go to a file of one of
// these names in the same folder, which then takes the file's own name.
//
// The name with ".new" appended, or ".new1" to ".new999" where that name is taken. Two dots
// never stand in a DOS name, so no file of the game or of a league can have one of these names;
// one that stands there was left by a run that was cut off: it is never touched, and never in
// the way of a later run, which takes the first name that is free (`nameFor(name, 0)` on).
#pragma once

#include <string>
#include <string_view>

namespace gridlog::temporary_names {

constexpr int perFile = 1000;

inline std::string nameFor(std::string_view name, int number = 0) {
  std::string temporary(name);
  temporary += ".new";
  if (number > 0) temporary += std::to_string(number);
  return temporary;
}

}  // namespace gridlog::temporary_names
