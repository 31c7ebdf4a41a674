// The console on a POSIX host: VT100 output on standard output, keys and lines from
// standard input through termios when it is a terminal, or straight from the byte stream.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/terminal_posix.h"
#include "util/run_end.h"

namespace gridlog {
namespace terminal {
namespace {
bool saved = false;
bool isTty = false;
termios savedMode{};
}  // namespace

void saveMode() {
  if (saved) return;
  saved = true;
  isTty = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &savedMode) == 0;
}

void restoreMode() {
  if (isTty) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

void discardPendingInput() {
  if (isTty) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

bool inputIsTerminal() { return isTty; }

}  // namespace terminal

namespace {

void writeAll(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed screen cannot be helped
    }
    done += static_cast<std::size_t>(n);
  }
}

enum class Wait { ready, timeout };

// Waits until standard input has a byte (or the timeout passes); a recorded signal unwinds.
Wait waitForInput(int timeout_ms) {
  for (;;) {
    signals::unwindIfPending();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
    int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::ready;  // let the read report the fault
    }
    signals::unwindIfPending();
    if (n == 0) return Wait::timeout;
    if (fds[0].revents != 0) return Wait::ready;
  }
}

// One byte of standard input; nothing at its end.
std::optional<unsigned char> readByte(int timeout_ms = -1) {
  for (;;) {
    if (waitForInput(timeout_ms) == Wait::timeout) return std::nullopt;
    unsigned char byte = 0;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return std::nullopt;
  }
}

// The terminal in the mode one read needs, put back as soon as the read is over (also when a
// signal unwinds it).
class ReadMode {
 public:
  explicit ReadMode(bool singleKey) {
    if (!terminal::inputIsTerminal() || ::tcgetattr(STDIN_FILENO, &before_) != 0) return;
    active_ = true;
    termios mode = before_;
    if (singleKey) {
      mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
    } else {
      mode.c_lflag |= static_cast<tcflag_t>(ICANON | ECHO);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  ~ReadMode() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &before_);
  }
  ReadMode(const ReadMode&) = delete;
  ReadMode& operator=(const ReadMode&) = delete;

 private:
  termios before_{};
  bool active_ = false;
};

constexpr unsigned char escape = 0x1B;
constexpr int escapeSequenceWait_ms = 50;

}  // namespace

TerminalConsole::TerminalConsole() { terminal::saveMode(); }

TerminalConsole::~TerminalConsole() = default;

void TerminalConsole::clearScreen() { write("\x1b[2J\x1b[H"); }

void TerminalConsole::moveTo(int row, int column) {
  char sequence[32];
  std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
  write(sequence);
}

void TerminalConsole::clearToEndOfRow() { write("\x1b[K"); }

void TerminalConsole::write(std::string_view text) { writeAll(text); }

std::optional<std::string> TerminalConsole::readLine() {
  ReadMode mode(false);
  std::string line;
  for (;;) {
    auto byte = readByte();
    if (!byte) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (*byte == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.push_back(static_cast<char>(*byte));
  }
}

std::optional<int> TerminalConsole::readKey() {
  ReadMode mode(true);
  auto byte = readByte();
  if (!byte) return std::nullopt;
  if (*byte != escape || !terminal::inputIsTerminal()) return *byte;
  // An arrow or function key arrives as ESC and a CSI or SS3 sequence: one key that answers
  // nothing. A lone ESC is one key too.
  auto next = readByte(escapeSequenceWait_ms);
  if (!next) return Console::noAnswerKey;
  if (*next == '[') {
    for (;;) {
      auto b = readByte(escapeSequenceWait_ms);
      if (!b || (*b >= 0x40 && *b <= 0x7E)) break;
    }
  } else if (*next == 'O') {
    readByte(escapeSequenceWait_ms);
  }
  return Console::noAnswerKey;
}

}  // namespace gridlog
