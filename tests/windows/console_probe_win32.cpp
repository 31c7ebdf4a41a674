// A program for console_win32_test.py, run under Wine on a pseudo-terminal: the Win32 console of
// the tool on a real console, and its modes before and after each way out. It writes what it
// saw to "console.out" in the current folder.
//
//   keys      draws with the tool's console, reads three keys and a line, and puts the modes
//             back as the end of a run does;
//   children  runs "interrupted", a tool ended by Ctrl-C while it waits for a key, then
//             "game.exe -n -r" (the stand-in game, which leaves the console altered) once
//             on its own and once through the tool's launch, and reports the modes after each;
//             before the game, gridlog-rd.exe (beside the probe), which takes VT processing
//             and UTF-8 output while it runs, and the modes and output code page after it;
//   interrupted  (the child) waits for a key until Ctrl-C ends the run;
//   stream    with standard input and output pipes: two keys, then lines up to the input's
//             end, and the tool's output with a DOS byte in it, all as plain bytes.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/console.h"
#include "platform/launch_win32.h"
#include "platform/signals.h"
#include "platform/terminal_posix.h"
#include "util/run_end.h"

namespace {

std::string modes() {
  DWORD in = 0;
  DWORD out = 0;
  ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &in);
  ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &out);
  char text[64];
  std::snprintf(text, sizeof text, "in=%lx out=%lx", in, out);
  return text;
}

DWORD runAndWait(const wchar_t* program, std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) ==
      0) {
    return 0xFFFFFFFF;
  }
  ::WaitForSingleObject(process.hProcess, 20000);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code;
}

BOOL WINAPI staysForItsChildren(DWORD) { return TRUE; }

void keys(std::ofstream& out) {
  out << "found " << modes() << '\n';
  gridlog::signals::install();
  gridlog::TerminalConsole console;
  out << "tool " << modes() << '\n';
  console.clearScreen();
  console.moveTo(5, 10);
  console.write("here");
  console.clearToEndOfRow();
  console.moveTo(7, 1);
  console.write("keys? ");
  std::string keys;
  for (int i = 0; i < 3; ++i) {
    console.write(std::to_string(i));
    auto key = console.readKey();
    keys += key ? std::to_string(*key) : "end";
    keys += ' ';
  }
  out << "keys=" << keys << '\n';
  console.write("line? ");
  auto line = console.readLine();
  out << "line=" << (line ? *line : "(end)") << '\n';
  console.write("done\n");
  gridlog::terminal::restoreMode();
  out << "end " << modes() << '\n';
}

void children(std::ofstream& out) {
  ::SetConsoleCtrlHandler(staysForItsChildren, TRUE);
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  out << "found " << modes() << '\n';
  DWORD found = 0;
  ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &found);
  char code[32];
  std::snprintf(code, sizeof code, "%lx", runAndWait(self, L"\"probe\" interrupted"));
  out << "interrupted exit=" << code << '\n';
  out << "after interrupted " << modes() << '\n';
  out.flush();
  std::wstring rd(self);
  rd = rd.substr(0, rd.find_last_of(L'\\') + 1) + L"gridlog-rd.exe";
  const UINT codePage = ::GetConsoleOutputCP();
  runAndWait(rd.c_str(), L"\"gridlog-rd.exe\" journal show --help");
  out << "after rd " << modes() << '\n';
  out << "code page found=" << codePage << " after rd=" << ::GetConsoleOutputCP() << '\n';
  out.flush();
  std::wstring game = L"game.exe";
  runAndWait(game.c_str(), L"\"game.exe\" -n -r");
  out << "after game alone " << modes() << '\n';
  ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), found);
  {
    gridlog::TerminalConsole console;
    out << "tool " << modes() << '\n';
    gridlog::Win32Launcher().run("game.exe", {"-n", "-r"});
    out << "after game launched " << modes() << '\n';
    gridlog::terminal::restoreMode();
  }
  out << "end " << modes() << '\n';
}

void stream(std::ofstream& out) {
  gridlog::signals::install();
  gridlog::TerminalConsole console;
  console.moveTo(5, 10);
  console.write("caf\x82\n");
  std::string keys;
  for (int i = 0; i < 2; ++i) {
    auto key = console.readKey();
    keys += key ? std::to_string(*key) : "end";
    keys += ' ';
  }
  out << "keys=" << keys << '\n';
  for (int i = 0; i < 3; ++i) {
    auto line = console.readLine();
    out << "line=" << (line ? *line : "(end)") << '\n';
  }
}

int interrupted() {
  gridlog::signals::install();
  gridlog::TerminalConsole console;
  int signal = 0;
  try {
    console.write("ready\n");
    console.readKey();
  } catch (const gridlog::RunEnd& end) {
    signal = end.signal;
  }
  gridlog::terminal::restoreMode();
  if (signal != 0) gridlog::signals::reraise(signal);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "interrupted") return interrupted();
  std::ofstream out("console.out", std::ios::binary | std::ios::trunc);
  if (mode == "keys") keys(out);
  if (mode == "children") children(out);
  if (mode == "stream") stream(out);
  out << "over\n";
  return 0;
}
