// Numbered names beside a file: `name.new`, `name.new1` ... `name.new999`, the first one free.
//
// A file that the tool writes as a whole goes to a temporary file in the same directory first
// and takes its name when complete; a file the tool must keep out of the way of the event's
// copy takes a numbered name too. A name already taken (a file the driver keeps there, one a
// run left when it was cut off) is never in the way: the next number is taken. This is the
// rule alone, over names as text, so that the host services (the journal's rewrite) and the
// game's names (format/game_names.h) build and check the same names.
#pragma once

#include <string>
#include <string_view>

namespace gridlog {

// How many names one file and suffix have: the suffix alone, then the suffix and 1 to 999.
constexpr int numberedNamesPerFile = 1000;

// The `number`th name: `base` + `suffix`, then the number from 1 on (no leading zero).
inline std::string numberedName(std::string_view base, std::string_view suffix, int number = 0) {
  std::string name(base);
  name += suffix;
  if (number > 0) name += std::to_string(number);
  return name;
}

// The first numbered name under which nothing stands (`taken` looks without following a link);
// the first name when all are taken (its exclusive create then fails, and nothing is replaced).
template <typename Taken>
std::string firstFreeNumberedName(std::string_view base, std::string_view suffix, Taken taken) {
  for (int number = 0; number < numberedNamesPerFile; ++number) {
    std::string name = numberedName(base, suffix, number);
    if (!taken(name)) return name;
  }
  return numberedName(base, suffix);
}

// True exactly for one of the names that numberedName builds for `base` and `suffix`.
constexpr bool isNumberedName(std::string_view name, std::string_view base, std::string_view suffix) {
  if (name.size() < base.size() + suffix.size() || name.substr(0, base.size()) != base) return false;
  std::string_view rest = name.substr(base.size());
  if (rest.substr(0, suffix.size()) != suffix) return false;
  std::string_view number = rest.substr(suffix.size());
  if (number.empty()) return true;
  if (number.size() > 3 || number[0] == '0') return false;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The temporary file of a file written whole: the file's name with ".new" appended. Two dots
// never stand in a DOS name, so no file of the game or the driver is one of these.
constexpr std::string_view temporarySuffix = ".new";

inline std::string temporaryNameFor(std::string_view name, int number = 0) {
  return numberedName(name, temporarySuffix, number);
}

template <typename Taken>
std::string freeTemporaryNameFor(std::string_view name, Taken taken) {
  return firstFreeNumberedName(name, temporarySuffix, taken);
}

constexpr bool isTemporaryNameFor(std::string_view temporary, std::string_view name) {
  return isNumberedName(temporary, name, temporarySuffix);
}

}  // namespace gridlog
