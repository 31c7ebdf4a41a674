// The console on a POSIX host: VT100 output on standard output, keys and lines from
// standard input through termios when it is a terminal, or straight from the byte stream.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/signals_posix.h"
#include "platform/terminal_posix.h"
#include "util/run_end.h"

namespace gridlog {
namespace terminal {
namespace {
bool saved = false;
bool isTty = false;
termios savedMode{};
}  // namespace

void openMissingStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is the one that is missing.
    int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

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

// One byte of standard input; nothing at its end (or when timeout_ms passes first).
std::optional<unsigned char> readInputByte(int timeout_ms) {
  for (;;) {
    if (waitForInput(timeout_ms) == Wait::timeout) return std::nullopt;
    unsigned char byte = 0;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return std::nullopt;
  }
}

// Ctrl-Z at a key prompt: the shell that takes the terminal back finds it in the mode it
// gave, and `fg` (SIGCONT) finds the key read in its own mode again. Without this the driver's
// shell would echo nothing, and after `fg` the key would echo and wait for Enter. The handlers
// stand only while a key is read, so the game and the tool's other waits stop as usual.
namespace keyStop {

termios modeBeforeKey{};
termios keyMode{};

extern "C" void takeKeyModeAgain(int) {
  int savedErrno = errno;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &keyMode);
  errno = savedErrno;
}

extern "C" void stopWithModeBack(int) {
  int savedErrno = errno;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &modeBeforeKey);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  ::sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigset_t before;
  ::sigprocmask(SIG_UNBLOCK, &tstp, &before);
  ::raise(SIGTSTP);  // the tool stops here until it is continued
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &keyMode);
  errno = savedErrno;
}

// The two handlers for the length of one key read.
class Handlers {
 public:
  Handlers(const termios& before, const termios& key) {
    modeBeforeKey = before;
    keyMode = key;
    struct sigaction current {};
    ::sigaction(SIGTSTP, nullptr, &current);
    // A tool started with Ctrl-Z ignored (no job control) keeps it ignored.
    if (current.sa_handler == SIG_IGN) return;
    active_ = true;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = stopWithModeBack;
    ::sigaction(SIGTSTP, &action, &savedStop_);
    action.sa_handler = takeKeyModeAgain;
    ::sigaction(SIGCONT, &action, &savedContinue_);
  }
  ~Handlers() {
    if (!active_) return;
    ::sigaction(SIGTSTP, &savedStop_, nullptr);
    ::sigaction(SIGCONT, &savedContinue_, nullptr);
  }
  Handlers(const Handlers&) = delete;
  Handlers& operator=(const Handlers&) = delete;

 private:
  bool active_ = false;
  struct sigaction savedStop_ {};
  struct sigaction savedContinue_ {};
};

}  // namespace keyStop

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
      stops_.emplace(before_, mode);
    } else {
      mode.c_lflag |= static_cast<tcflag_t>(ICANON | ECHO);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  ~ReadMode() {
    if (!active_) return;
    // Ctrl-Z and `fg` between the two steps below must not bring the key mode back.
    BlockStops blocked;
    stops_.reset();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &before_);
  }
  ReadMode(const ReadMode&) = delete;
  ReadMode& operator=(const ReadMode&) = delete;

 private:
  class BlockStops {
   public:
    BlockStops() {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGTSTP);
      sigaddset(&set, SIGCONT);
      ::sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~BlockStops() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    BlockStops(const BlockStops&) = delete;
    BlockStops& operator=(const BlockStops&) = delete;

   private:
    sigset_t before_{};
  };

  termios before_{};
  bool active_ = false;
  std::optional<keyStop::Handlers> stops_;
};

constexpr unsigned char escape = 0x1B;
constexpr int escapeSequenceWait_ms = 50;

}  // namespace

std::optional<unsigned char> TerminalConsole::readByte(int timeout_ms) {
  if (heldByte_) return std::exchange(heldByte_, std::nullopt);
  return readInputByte(timeout_ms);
}

void TerminalConsole::clearScreen() {
  writeAll("\x1b[2J\x1b[H");
  atLineStart_ = true;
}

void TerminalConsole::moveTo(int row, int column) {
  char sequence[32];
  std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
  writeAll(sequence);
  atLineStart_ = column == 1;
}

void TerminalConsole::clearToEndOfRow() { writeAll("\x1b[K"); }

void TerminalConsole::write(std::string_view text) {
  writeAll(text);
  if (!text.empty()) atLineStart_ = text.back() == '\n';
}

std::optional<std::string> TerminalConsole::readLine() {
  ReadMode mode(false);
  return readByteLine();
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
  } else {
    // A lone ESC followed by another key at once (ESC, then y): the byte is that next key.
    heldByte_ = next;
  }
  return Console::noAnswerKey;
}

void TerminalConsole::holdKeysForGame() {
  termios mode{};
  if (!terminal::inputIsTerminal() || ::tcgetattr(STDIN_FILENO, &mode) != 0) return;
  // Line mode stays, and with it Ctrl-C: only the echo goes, until the launch puts the mode
  // found at the start back.
  mode.c_lflag &= static_cast<tcflag_t>(~ECHO);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

}  // namespace gridlog
