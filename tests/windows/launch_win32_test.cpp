// The launch of the game on Windows, with a real child program (launch_probe_win32.cpp) in a
// real folder, run under Wine here: the command line the game gets, no search for the
// program, the wait for everything the game started, the game's stamp in the journal, the
// game ended with the tool, and Ctrl-C while the game runs.
#include "platform/launch_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/durable.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using Words = std::vector<std::string>;

std::wstring wideOf(const std::string& utf8) {
  int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1) ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), size);
  return wide;
}

// The probe, built beside the test program.
std::wstring probePath() {
  wchar_t self[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"gridlog_launch_probe_win32.exe";
}

// The probe in the test's folder under the name the tool stores.
void installProbe(const TempDir& dir, const std::string& name) {
  ASSERT_NE(::CopyFileW(probePath().c_str(), wideOf(dir.path() + "\\" + name).c_str(), FALSE), 0);
}

std::string textOf(const TempDir& dir, const std::string& name) {
  auto bytes = dir.read(name);
  return {bytes.begin(), bytes.end()};
}

std::string lineOf(const std::string& report, const std::string& key) {
  auto at = report.find(key + "=");
  if (at == std::string::npos) return "(missing)";
  at += key.size() + 1;
  return report.substr(at, report.find('\n', at) - at);
}

TEST(Win32Launcher, TheGameGetsItsQuotedNameAndTheRunParametersAsTyped) {
  struct Case {
    const char* expectedCommandLine;
    const char* exeName;
    Words arguments;
  };
  const Case cases[] = {
      {"\"game.exe\" -h -f", "game.exe", {"-h", "-f"}},
      // The rest of the run parameters after the first blank, as the driver typed it.
      {"\"game.exe\" -h  -f  -x ", "game.exe", {"-h", " -f  -x "}},
      {"\"game.exe\"", "game.exe", {"", ""}},
      // Run parameters that begin with a blank give an empty command line, as on DOS.
      {"\"game.exe\"", "game.exe", {"", "-h"}},
      {"\"GAME.EXE\" a b c d", "GAME.EXE", {"a", "b", "c", "d"}},
      {"\"sub/game.exe\" -x", "sub/game.exe", {"-x", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exeName + ::testing::PrintToString(c.arguments));
    EXPECT_EQ(c.expectedCommandLine, win32CommandLine(c.exeName, c.arguments));
    TempDir dir;
    dir.makeDir("sub");
    installProbe(dir, "game.exe");
    installProbe(dir, "sub/game.exe");
    Win32Launcher().run(c.exeName, c.arguments);
    EXPECT_EQ(c.expectedCommandLine, lineOf(textOf(dir, "probe.out"), "commandLine"));
  }
}

// A file the tool holds open (the journal, gridlog.lck) is never the game's, even where its
// handle is inheritable: the game inherits the standard handles only. And a run parameter in
// DOS bytes reaches the game through code page 437, as the driver typed it ("\x82" is "é").
TEST(Win32Launcher, TheGameInheritsOnlyTheStandardHandles) {
  TempDir dir;
  installProbe(dir, "game.exe");
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE held = ::CreateFileW(wideOf(dir.path() + "\\gridlog.jnl").c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Win32Launcher().run("game.exe", {"handle", std::to_string(::HandleToLong(held)), "caf\x82"});
  ::CloseHandle(held);
  const std::string report = textOf(dir, "probe.out");
  EXPECT_EQ("no", lineOf(report, "heldWritten")) << report;
  EXPECT_TRUE(dir.read("gridlog.jnl").empty());
  EXPECT_EQ(std::to_string(::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE))), lineOf(report, "stdoutType"));
  EXPECT_NE(std::string::npos,
            report.find("commandLine=\"game.exe\" handle " + std::to_string(::HandleToLong(held)) + " caf\xC3\xA9\n"))
      << report;
}

TEST(Win32Launcher, SearchesNeitherPathNorAddsAnExtension) {
  TempDir dir;
  dir.makeDir("onpath");
  installProbe(dir, "onpath/other.exe");
  installProbe(dir, "game.exe");
  std::string path = std::string(dir.path()) + "\\onpath";
  ASSERT_NE(::SetEnvironmentVariableW(L"PATH", wideOf(path).c_str()), 0);
  struct Case {
    bool expectedToRun;
    const char* exeName;
  };
  const Case cases[] = {
      {false, "other.exe"},                           // only along PATH
      {false, "game"},                                // no ".exe" added
      {false, "missing.exe"}, {false, "game\".exe"},  // a quote would end the quoted name early
      {true, "game.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exeName);
    ::DeleteFileW(wideOf(dir.path() + "\\probe.out").c_str());
    Win32Launcher().run(c.exeName, {"-x", ""});
    EXPECT_EQ(c.expectedToRun, dir.exists("probe.out"));
  }
}

TEST(Win32Launcher, WaitsForEveryProgramTheGameStarted) {
  TempDir dir;
  installProbe(dir, "game.exe");
  Win32Launcher().run("game.exe", {"spawn", ""});
  EXPECT_TRUE(dir.exists("probe.out"));
  // The program the game started and left running ended before the tool went on.
  EXPECT_TRUE(dir.exists("late.out"));
}

TEST(Win32Launcher, TellsTheGamesIdWhileItRunsAndItsStampShowsItAlive) {
  TempDir dir;
  installProbe(dir, "game.exe");
  Win32Launcher launcher;
  std::uint32_t reported = 0;
  std::optional<durable::ProcessStamp> stamp;
  bool livedWhileReported = false;
  launcher.onStarted([&](int pid) {
    reported = static_cast<std::uint32_t>(pid);
    stamp = durable::processStamp(reported);
    livedWhileReported = stamp && durable::processLives(reported, stamp->startTime);
  });
  launcher.run("game.exe", {"-x", ""});
  EXPECT_EQ(std::to_string(reported), lineOf(textOf(dir, "probe.out"), "pid"));
  ASSERT_TRUE(stamp.has_value());
  EXPECT_NE(0U, stamp->startTime);  // the creation FILETIME
  EXPECT_TRUE(livedWhileReported);
  EXPECT_FALSE(durable::processLives(reported, stamp->startTime));
  // The same id with another creation time is another program.
  EXPECT_FALSE(durable::processLives(static_cast<std::uint32_t>(::GetCurrentProcessId()), stamp->startTime));
  EXPECT_EQ("gridlog_windows_tests.exe", durable::processName(static_cast<std::uint32_t>(::GetCurrentProcessId())));
}

TEST(Win32Launcher, TheGameEndsWithTheTool) {
  TempDir dir;
  installProbe(dir, "game.exe");
  installProbe(dir, "tool.exe");
  std::wstring commandLine = L"\"tool.exe\" launch game.exe wait";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION tool{};
  ASSERT_NE(::CreateProcessW(wideOf(dir.path() + "\\tool.exe").c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &tool),
            0);
  ::CloseHandle(tool.hThread);
  for (int i = 0; i < 3000 && !dir.exists("ready"); ++i) ::Sleep(10);
  ASSERT_TRUE(dir.exists("ready"));
  auto gamePid = static_cast<DWORD>(std::stoul(textOf(dir, "ready")));
  HANDLE game = ::OpenProcess(SYNCHRONIZE, FALSE, gamePid);
  ASSERT_NE(nullptr, game);
  // As kill -9 would end the tool on Linux.
  ::TerminateProcess(tool.hProcess, 9);
  ::CloseHandle(tool.hProcess);
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(game, 10000)) << "the game outlived its tool";
  ::CloseHandle(game);
  dir.write("stop", std::string());
}

// Ctrl-C is pressed in a console of the tool's own (a new one, so that no other program gets
// it): Wine hands Ctrl-C out there, but not Ctrl-Break.
TEST(Win32Launcher, CtrlCWhileTheGameRunsReachesTheGameAndNotTheRunAndAfterItEndsTheWait) {
  TempDir dir;
  installProbe(dir, "game.exe");
  installProbe(dir, "tool.exe");
  std::wstring commandLine = L"\"tool.exe\" events";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION tool{};
  ASSERT_NE(::CreateProcessW(wideOf(dir.path() + "\\tool.exe").c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                             CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &tool),
            0);
  ::CloseHandle(tool.hThread);
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(tool.hProcess, 60000));
  ::CloseHandle(tool.hProcess);
  EXPECT_EQ("ctrl-c\n", textOf(dir, "event.out")) << "the game did not get the Ctrl-C";
  std::string events = textOf(dir, "events.out");
  EXPECT_EQ("0", lineOf(events, "pendingAfterGame")) << "the run took the game's Ctrl-C";
  EXPECT_EQ("0", lineOf(events, "pendingAfterALateThread")) << "the run took the game's Ctrl-C handed on late";
  EXPECT_EQ(std::to_string(SIGINT), lineOf(events, "sleepEndedBy"));
  EXPECT_EQ("yes", lineOf(events, "sleptShort"));
}

}  // namespace
}  // namespace gridlog::testing
