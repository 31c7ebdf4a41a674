// The programs' arguments on Windows: a real child program (command_line_probe_win32.cpp)
// started with a UTF-16 command line, as a console's shell starts it, reports the bytes each
// argument reached it as. The ANSI argv of the C runtime would give "?" for a character of
// code page 437 that the ANSI page lacks (Ω), and the ANSI page's byte for "é".
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

std::wstring probePath() {
  wchar_t self[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"gridlog_command_line_probe_win32.exe";
}

std::string reportOf(const std::wstring& arguments) {
  TempDir dir;
  const std::wstring program = probePath();
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process) == 0) {
    return "(not started)";
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  auto bytes = dir.read("arguments.out");
  return {bytes.begin(), bytes.end()};
}

TEST(CommandLine, EachArgumentReachesTheProgramInItsPathBytes) {
  struct Case {
    const char* report;
    const wchar_t* arguments;
  };
  const Case cases[] = {
      // gridlog: code page 437, é 0x82, Ω 0xEA, £ 0x9C; quotes and blanks as the C runtime splits.
      {"63616682\nea6d656761\n9c20782e657865\nunheld=0\n", L"dos caf\u00E9 \u03A9mega \"\u00A3 x.exe\""},
      // A character code page 437 lacks: refused at its position, nothing after it reported.
      {"61\nunheld=3\n", L"dos a \u20AC.exe b"},
      // gridlog-rd: UTF-8, every character.
      {"c3a9\ncea96d656761\ne282ac2e657865\nunheld=0\n", L"utf8 \u00E9 \u03A9mega \u20AC.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    EXPECT_EQ(c.report, reportOf(c.arguments));
  }
}

}  // namespace
}  // namespace gridlog::testing
