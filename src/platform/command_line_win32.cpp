// The arguments on Windows: the command line's UTF-16 text, split as the C runtime splits it,
// each argument spelt in the program's path bytes (platform/windows_names.h).
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/windows_names.h"

namespace gridlog::command_line {
namespace {

std::optional<std::string> spelt(std::u16string_view text, PathBytes bytes) {
  return bytes == PathBytes::dosCodePage ? windows_names::dosBytesOf(text) : windows_names::utf8Of(text);
}

// The program's name is no path the program opens: shown, never refused.
std::string shownName(std::u16string_view text, PathBytes bytes) {
  std::u16string held;
  for (char16_t c : text) held.push_back(spelt(std::u16string_view(&c, 1), bytes) ? c : u'?');
  return spelt(held, bytes).value_or("?");
}

}  // namespace

Arguments programArguments(int argc, char** argv, PathBytes bytes) {
  Arguments out;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Windows could not split its own command line (out of memory): argv as the runtime gave it.
    out.values.assign(argv, argv + argc);
    return out;
  }
  for (int i = 0; i < count; ++i) {
    std::u16string_view text(reinterpret_cast<const char16_t*>(wide[i]));
    if (i == 0) {
      out.values.push_back(shownName(text, bytes));
      continue;
    }
    auto value = spelt(text, bytes);
    if (!value) {
      out.unheld = static_cast<std::size_t>(i);
      break;
    }
    out.values.push_back(*value);
  }
  ::LocalFree(static_cast<HLOCAL>(wide));
  return out;
}

}  // namespace gridlog::command_line
