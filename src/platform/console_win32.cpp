// The console on Windows: text through the Win32 console with ENABLE_VIRTUAL_TERMINAL_PROCESSING
// (a VT100's wrap: only when the next character comes), clears and cursor moves through the
// console's own calls, keys read one at a time as console input events without echo, lines
// read with the console's own echo; or, when standard input or output is a pipe or a file, the
// VT100 sequences and the bytes as they come, as on POSIX.
//
// Texts are DOS bytes: on a console they are shown and read through code page 437, as DOSBox
// shows them; into a pipe or a file they go byte for byte, as the Linux build writes them.
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/console_win32.h"
#include "platform/signals.h"
#include "platform/signals_win32.h"
#include "platform/terminal_posix.h"
#include "platform/windows_names.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

struct Standard {
  bool saved = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  bool inputIsConsole = false;
  bool outputIsConsole = false;
  DWORD inputMode = 0;   // as found
  DWORD outputMode = 0;  // as found
};
Standard standard;

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

void setOutputModeOfTheTool() {
  if (!standard.outputIsConsole) return;
  // "\n" keeps its return to column 1 (no DISABLE_NEWLINE_AUTO_RETURN), and the sequences are
  // drawn rather than shown. A console that refuses VT processing (before Windows 10) would
  // show them as text: there is no second way of drawing.
  ::SetConsoleMode(standard.output, standard.outputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                                        ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

std::wstring wideFromDos(std::string_view bytes) {
  std::u16string wide = windows_names::wideOf(bytes);
  return {wide.begin(), wide.end()};
}

}  // namespace

namespace terminal {

void openMissingStandardDescriptors() {
  // Nothing to do: Windows hands no descriptor numbers on to be taken by the next open. A
  // program started without standard input reads the end of input at once.
}

void saveMode() {
  if (standard.saved) return;
  standard.saved = true;
  standard.input = ::GetStdHandle(STD_INPUT_HANDLE);
  standard.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  standard.inputIsConsole = usable(standard.input) && ::GetConsoleMode(standard.input, &standard.inputMode) != 0;
  standard.outputIsConsole = usable(standard.output) && ::GetConsoleMode(standard.output, &standard.outputMode) != 0;
  setOutputModeOfTheTool();
}

void restoreMode() {
  if (standard.inputIsConsole) ::SetConsoleMode(standard.input, standard.inputMode);
  if (standard.outputIsConsole) ::SetConsoleMode(standard.output, standard.outputMode);
}

void discardPendingInput() {
  if (standard.inputIsConsole) ::FlushConsoleInputBuffer(standard.input);
}

bool inputIsTerminal() { return standard.inputIsConsole; }

void takeToolModeAgain() {
  if (standard.inputIsConsole) ::SetConsoleMode(standard.input, standard.inputMode);
  setOutputModeOfTheTool();
}

}  // namespace terminal

namespace {

void writeAll(std::string_view text) {
  if (text.empty() || !usable(standard.output)) return;
  if (standard.outputIsConsole) {
    std::wstring wide = wideFromDos(text);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD n = 0;
      if (::WriteConsoleW(standard.output, wide.data() + done, static_cast<DWORD>(wide.size() - done), &n, nullptr) ==
              0 ||
          n == 0) {
        return;  // a closed console cannot be helped
      }
      done += n;
    }
    return;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (::WriteFile(standard.output, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) == 0 ||
        n == 0) {
      return;  // a pipe whose reader is gone: the run goes on to put the files back
    }
    done += n;
  }
}

// The screen's clears and cursor moves on a console are made through the console's own calls,
// on the rows of its window (row 1 is the window's top), rather than as VT sequences: a console
// that does not take the sequences into its screen (Wine's counts them as text, and its next
// drawing of the screen is then wrong) still places every prompt on its row, and so does one
// without VT processing. False when standard output is no console: the sequences go as bytes.
template <typename Draw>
bool drawOnConsole(Draw draw) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!standard.outputIsConsole || ::GetConsoleScreenBufferInfo(standard.output, &screen) == 0) return false;
  draw(screen);
  return true;
}

void blank(COORD from, DWORD cells, WORD attributes) {
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(standard.output, L' ', cells, from, &done);
  ::FillConsoleOutputAttribute(standard.output, attributes, cells, from, &done);
}

COORD placeOnWindow(const CONSOLE_SCREEN_BUFFER_INFO& screen, int row, int column) {
  int y = screen.srWindow.Top + row - 1;
  int x = column - 1;
  y = y < 0 ? 0 : (y >= screen.dwSize.Y ? screen.dwSize.Y - 1 : y);
  x = x < 0 ? 0 : (x >= screen.dwSize.X ? screen.dwSize.X - 1 : x);
  return {static_cast<SHORT>(x), static_cast<SHORT>(y)};
}

enum class Wait { ready, timeout };

// Waits until the handle is signalled (console input: an input event is there) or the
// timeout passes; a recorded console event unwinds.
Wait waitFor(HANDLE handle, DWORD timeout_ms) {
  signals::unwindIfPending();
  HANDLE handles[2] = {handle, signals::wakeEvent()};
  DWORD count = handles[1] != nullptr ? 2 : 1;
  DWORD result = ::WaitForMultipleObjects(count, handles, FALSE, timeout_ms);
  signals::unwindIfPending();
  return result == WAIT_TIMEOUT ? Wait::timeout : Wait::ready;
}

// A pipe cannot be waited on: what it holds is looked at every few milliseconds, so that a
// console event still ends the wait at once.
constexpr DWORD pipeLook_ms = 20;

// One byte of standard input when it is a pipe, a file or a device; nothing at its end.
std::optional<unsigned char> readStreamByte() {
  if (!usable(standard.input)) return std::nullopt;
  if (::GetFileType(standard.input) == FILE_TYPE_PIPE) {
    for (;;) {
      signals::unwindIfPending();
      DWORD available = 0;
      if (::PeekNamedPipe(standard.input, nullptr, 0, nullptr, &available, nullptr) == 0) break;  // its end
      if (available > 0) break;
      HANDLE wake = signals::wakeEvent();
      if (wake != nullptr) {
        ::WaitForSingleObject(wake, pipeLook_ms);
      } else {
        ::Sleep(pipeLook_ms);
      }
    }
  }
  signals::unwindIfPending();
  unsigned char byte = 0;
  DWORD n = 0;
  if (::ReadFile(standard.input, &byte, 1, &n, nullptr) == 0 || n != 1) return std::nullopt;
  return byte;
}

// Keys that make no key of their own: a Shift, Ctrl or Alt pressed before the key it changes.
bool isModifier(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

// One key from the console: a byte, or noAnswerKey for an arrow, a function key or Esc (the
// console hands those over as one event each, with no character); nothing when the console
// is gone.
std::optional<int> readConsoleKey() {
  for (;;) {
    waitFor(standard.input, INFINITE);
    INPUT_RECORD event{};
    DWORD n = 0;
    if (::ReadConsoleInputW(standard.input, &event, 1, &n) == 0) return std::nullopt;
    if (n != 1 || event.EventType != KEY_EVENT || event.Event.KeyEvent.bKeyDown == FALSE) continue;
    const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
    if (isModifier(key.wVirtualKeyCode)) continue;
    wchar_t character = key.uChar.UnicodeChar;
    if (key.wVirtualKeyCode == VK_ESCAPE || character == 0) return Console::noAnswerKey;
    auto byte = windows_names::byteOf(static_cast<char16_t>(character));
    if (!byte) return Console::noAnswerKey;
    return *byte;
  }
}

// How long a line read that came back empty waits for the Ctrl-C that ended it to be recorded
// (the handler runs on a thread of its own, perhaps a moment later).
constexpr DWORD interruptedLineWait_ms = 500;

// One line from the console, echoed by the console itself; nothing when the console is gone.
// The read is not preceded by a wait: a console may look at the keyboard only while a read is
// pending (Wine's does), and Ctrl-C then ends the read itself.
std::optional<std::string> readConsoleLine() {
  std::string line;
  for (;;) {
    wchar_t buffer[256];
    DWORD n = 0;
    BOOL read = FALSE;
    {
      // From here on an event cancels the read; one recorded before is found by the look.
      signals::ConsoleRead pending;
      signals::unwindIfPending();
      read = ::ReadConsoleW(standard.input, buffer, 256, &n, nullptr);
    }
    if (read == 0) {
      // A read that a console event cancelled, or a console that is gone.
      signals::unwindIfPending();
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (n == 0) {
      // Ctrl-C or Ctrl-Break ends the console's line read with nothing read.
      HANDLE wake = signals::wakeEvent();
      if (wake != nullptr) ::WaitForSingleObject(wake, interruptedLineWait_ms);
      signals::unwindIfPending();
      continue;
    }
    for (DWORD i = 0; i < n; ++i) {
      wchar_t character = buffer[i];
      if (character == L'\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Ctrl-Z at the start of a line is the end of input on a Windows console, as Ctrl-D
        // is on a POSIX terminal.
        if (line.size() == 1 && line[0] == '\x1a') return std::nullopt;
        return line;
      }
      auto byte = windows_names::byteOf(static_cast<char16_t>(character));
      line.push_back(static_cast<char>(byte ? *byte : '?'));
    }
  }
}

// The console's input mode for one read, put back as soon as the read is over (also when a
// console event unwinds it). Ctrl-C stays a console event (ENABLE_PROCESSED_INPUT), as ISIG
// stays on POSIX.
class ReadMode {
 public:
  explicit ReadMode(bool singleKey) {
    if (!standard.inputIsConsole || ::GetConsoleMode(standard.input, &before_) == 0) return;
    active_ = true;
    DWORD mode = before_ | ENABLE_PROCESSED_INPUT;
    if (singleKey) {
      mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    } else {
      mode |= ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    }
    ::SetConsoleMode(standard.input, mode);
  }
  ~ReadMode() {
    if (active_) ::SetConsoleMode(standard.input, before_);
  }
  ReadMode(const ReadMode&) = delete;
  ReadMode& operator=(const ReadMode&) = delete;

 private:
  DWORD before_ = 0;
  bool active_ = false;
};

}  // namespace

std::optional<unsigned char> TerminalConsole::readByte(int /*timeout_ms*/) {
  if (heldByte_) return std::exchange(heldByte_, std::nullopt);
  return readStreamByte();
}

void TerminalConsole::clearScreen() {
  if (!drawOnConsole([](const CONSOLE_SCREEN_BUFFER_INFO& screen) {
        const SMALL_RECT& window = screen.srWindow;
        auto width = static_cast<DWORD>(screen.dwSize.X);
        for (SHORT row = window.Top; row <= window.Bottom; ++row) blank({0, row}, width, screen.wAttributes);
        ::SetConsoleCursorPosition(standard.output, {0, window.Top});
      })) {
    writeAll("\x1b[2J\x1b[H");
  }
  atLineStart_ = true;
}

void TerminalConsole::moveTo(int row, int column) {
  if (!drawOnConsole([row, column](const CONSOLE_SCREEN_BUFFER_INFO& screen) {
        ::SetConsoleCursorPosition(standard.output, placeOnWindow(screen, row, column));
      })) {
    writeAll("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  }
  atLineStart_ = column == 1;
}

void TerminalConsole::clearToEndOfRow() {
  if (!drawOnConsole([](const CONSOLE_SCREEN_BUFFER_INFO& screen) {
        COORD at = screen.dwCursorPosition;
        blank(at, static_cast<DWORD>(screen.dwSize.X - at.X), screen.wAttributes);
      })) {
    writeAll("\x1b[K");
  }
}

void TerminalConsole::write(std::string_view text) {
  writeAll(text);
  if (!text.empty()) atLineStart_ = text.back() == '\n';
}

std::optional<std::string> TerminalConsole::readLine() {
  ReadMode mode(false);
  if (standard.inputIsConsole) {
    auto line = readConsoleLine();
    // The console echoes the Enter: the cursor stands at column 1 after a typed line.
    if (line) atLineStart_ = true;
    return line;
  }
  return readByteLine();
}

std::optional<int> TerminalConsole::readKey() {
  ReadMode mode(true);
  if (standard.inputIsConsole) return readConsoleKey();
  auto byte = readByte();
  if (!byte) return std::nullopt;
  return *byte;
}

void TerminalConsole::holdKeysForGame() {
  DWORD mode = 0;
  if (!standard.inputIsConsole || ::GetConsoleMode(standard.input, &mode) == 0) return;
  // Line input stays, and with it Ctrl-C: only the echo goes, until the launch puts the mode
  // found at the start back.
  ::SetConsoleMode(standard.input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
}

}  // namespace gridlog
