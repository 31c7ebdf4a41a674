// printf-style formatting of the system's texts ("%2d", "%-2d", "%3d" and "%s").
#pragma once

#include <cstdio>
#include <string>

#include "util/message.h"

namespace gridlog {

// Every caller passes one of the system's fixed texts as the format: a Message, or a
// format of digits alone ("%02d").
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename... Args>
std::string formatText(const char* format, Args... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<std::size_t>(n));
  return out;
}
#pragma GCC diagnostic pop

template <typename... Args>
std::string formatText(Message format, Args... args) {
  return formatText(format.c_str(), args...);
}

}  // namespace gridlog
