// A stand-in for the game on Windows that only reports what the tool's launch handed it: the
// command line exactly as Windows gives it, its process id and its arguments, to "probe.out"
// in the current folder (the game directory). It ends with status 3, which the tool must not
// look at.
//
//   wait    then writes "ready" and stays until a file "stop" appears (at most 30 seconds, for
//           a slow machine), writing "ctrl-c" to "event.out" when Ctrl-C or Ctrl-Break reached
//           it meanwhile: a game that gets the driver's Ctrl-C while the tool goes on.
//   spawn   starts itself as "late" (not waited for) and ends at once; "late" writes
//           "late.out" a second later: a launcher that hands the race on to another program.
//   launch  runs the rest of its command line as the tool does (Win32Launcher): a tool that
//           the test can end while its game runs.
//   handle  writes to the handle value it is given (one the tool holds open, inheritable):
//           "heldWritten=yes" would be a game that can write to the tool's journal or lock.
//   events  a tool in a console of its own that is pressed Ctrl-C while its game ("game.exe
//           wait") runs and then while it sleeps; it writes what its run recorded to
//           "events.out".
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/launch_win32.h"
#include "platform/signals.h"
#include "platform/signals_win32.h"
#include "platform/sleep.h"
#include "util/run_end.h"

namespace {

volatile LONG keyboardEvent = 0;

BOOL WINAPI onConsoleEvent(DWORD consoleEvent) {
  if (consoleEvent != CTRL_C_EVENT && consoleEvent != CTRL_BREAK_EVENT) return FALSE;
  keyboardEvent = 1;
  return TRUE;
}

std::string utf8Of(const wchar_t* wide) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

bool exists(const char* name) { return ::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

void startLate() {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"probe\" late";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
}

// Ctrl-C as the console hands it out (to every program of the console) once the game is ready,
// then "stop" for the game.
DWORD WINAPI pressCtrlCInTheGame(LPVOID) {
  for (int i = 0; i < 3000 && !exists("ready"); ++i) ::Sleep(10);
  ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  ::Sleep(300);
  std::ofstream("stop") << "stop\n";
  return 0;
}

// Past the time in which a Ctrl-C is still taken as the game's.
DWORD WINAPI pressCtrlCAfterTheGame(LPVOID) {
  ::Sleep(static_cast<DWORD>(gridlog::signals::gameEndGraceMs) + 200);
  ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  return 0;
}

void recordEvents() {
  std::ofstream out("events.out", std::ios::binary | std::ios::trunc);
  gridlog::signals::install();
  HANDLE presser = ::CreateThread(nullptr, 0, pressCtrlCInTheGame, nullptr, 0, nullptr);
  gridlog::Win32Launcher().run("game.exe", {"wait", ""});
  ::WaitForSingleObject(presser, INFINITE);
  out << "pendingAfterGame=" << gridlog::signals::pending() << '\n';
  // The game's Ctrl-C as it reaches the tool when Windows runs the tool's thread for it only
  // after the game has ended of it.
  gridlog::signals::onConsoleEvent(CTRL_C_EVENT);
  out << "pendingAfterALateThread=" << gridlog::signals::pending() << '\n';
  presser = ::CreateThread(nullptr, 0, pressCtrlCAfterTheGame, nullptr, 0, nullptr);
  ULONGLONG start_ms = ::GetTickCount64();
  int endedBy = 0;
  try {
    gridlog::RealSleeper(1000).sleep(10);
  } catch (const gridlog::RunEnd& end) {
    endedBy = end.signal;
  }
  ::WaitForSingleObject(presser, INFINITE);
  out << "sleepEndedBy=" << endedBy << '\n';
  out << "sleptShort=" << (::GetTickCount64() - start_ms < 8000 ? "yes" : "no") << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "late") {
    ::Sleep(1000);
    std::ofstream("late.out") << "late\n";
    return 0;
  }
  if (mode == "events") {
    recordEvents();
    return 0;
  }
  if (mode == "launch") {
    std::vector<std::string> arguments(argv + 3, argv + argc);
    gridlog::Win32Launcher().run(argc > 2 ? argv[2] : "", arguments);
    return 0;
  }
  // Before any handle of its own is opened, so that the value names none of them.
  bool heldWritten = false;
  if (mode == "handle" && argc > 2) {
    DWORD written = 0;
    heldWritten = ::WriteFile(::LongToHandle(std::stol(argv[2])), "game", 4, &written, nullptr) != 0;
  }
  {
    std::ofstream out("probe.out", std::ios::binary | std::ios::trunc);
    out << "heldWritten=" << (heldWritten ? "yes" : "no") << '\n';
    out << "stdoutType=" << ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) << '\n';
    out << "commandLine=" << utf8Of(::GetCommandLineW()) << '\n';
    out << "pid=" << ::GetCurrentProcessId() << '\n';
    out << "argc=" << argc << '\n';
    for (int i = 0; i < argc; ++i) out << "argv=" << argv[i] << '\n';
  }
  if (mode == "spawn") startLate();
  if (mode == "wait") {
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    std::ofstream("ready") << ::GetCurrentProcessId() << '\n';
    for (int i = 0; i < 3000 && !exists("stop"); ++i) ::Sleep(10);
    if (keyboardEvent != 0) std::ofstream("event.out", std::ios::binary) << "ctrl-c\n";
  }
  return 3;
}
