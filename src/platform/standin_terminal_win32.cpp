// The stand-in game's console left altered, on Windows: echo and line input off, as a DOS
// game or DOSBox may leave the console it shares with the tool.
#include <windows.h>

#include "platform/whole_files.h"

namespace gridlog::whole_files {

bool leaveTerminalAltered() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || ::GetConsoleMode(input, &mode) == 0) return false;
  return ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT)) != 0;
}

}  // namespace gridlog::whole_files
