// The console of gridlog-rd.exe's run: UTF-8 output and VT processing while it runs, the
// console's own code page and modes put back at every end (platform/console_output.h).
#include <windows.h>

#include <cstdlib>

#include "platform/console_output.h"

namespace gridlog::console_output {
namespace {

struct Found {
  HANDLE handle = nullptr;
  DWORD mode = 0;
  bool console = false;
  bool taken = false;
};

// What was found, for the handler thread of a console event and for atexit: plain data.
Found found[2];
UINT foundCodePage = 0;
volatile LONG putBack = 0;

void putBackAsFound() {
  if (::InterlockedExchange(&putBack, 1) != 0) return;
  for (const Found& f : found) {
    if (f.taken) ::SetConsoleMode(f.handle, f.mode);
  }
  if (foundCodePage != 0) ::SetConsoleOutputCP(foundCodePage);
}

// Ctrl-C, Ctrl-Break, the console's close: the console as found, then Windows' own handling
// (the end of the program).
BOOL WINAPI onConsoleEvent(DWORD /*consoleEvent*/) {
  putBackAsFound();
  return FALSE;
}

}  // namespace

void takeForTheRun() {
  bool console = false;
  const DWORD which[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 2; ++i) {
    found[i].handle = ::GetStdHandle(which[i]);
    if (found[i].handle == nullptr || found[i].handle == INVALID_HANDLE_VALUE) continue;
    found[i].console = ::GetConsoleMode(found[i].handle, &found[i].mode) != 0;  // not a pipe nor a file
    console = console || found[i].console;
  }
  if (!console) return;
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  std::atexit(putBackAsFound);
  foundCodePage = ::GetConsoleOutputCP();
  if (foundCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8) == 0) foundCodePage = 0;
  for (Found& f : found) {
    if (!f.console) continue;
    // Processed output stays on ("\n" still returns to column 1); a console without VT
    // processing (before Windows 10) refuses the mode and keeps its own wrap.
    const DWORD wanted = f.mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    f.taken = wanted != f.mode && ::SetConsoleMode(f.handle, wanted) != 0;
  }
}

}  // namespace gridlog::console_output
