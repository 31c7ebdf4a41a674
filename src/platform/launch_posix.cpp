// The launch of the game on POSIX: posix_spawn without a PATH search, default signal
// dispositions in the child, and a wait that passes SIGTERM and SIGHUP on to the game (the
// other signals the tool records wait for the game's end and then end the run).
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/files.h"
#include "platform/launch.h"
#include "platform/signals.h"
#include "platform/signals_posix.h"
#include "platform/terminal_posix.h"

extern char** environ;

namespace gridlog {
namespace {

// While the game runs the tool ignores SIGINT and SIGQUIT, as system() does: Ctrl-C on the
// terminal reaches the game (the whole foreground group) and the tool goes on afterwards.
class IgnoreKeyboardSignals {
 public:
  IgnoreKeyboardSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &savedInt_);
    ::sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~IgnoreKeyboardSignals() {
    ::sigaction(SIGINT, &savedInt_, nullptr);
    ::sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  IgnoreKeyboardSignals(const IgnoreKeyboardSignals&) = delete;
  IgnoreKeyboardSignals& operator=(const IgnoreKeyboardSignals&) = delete;

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
};

void passOnNewSignals(pid_t child, int& seen) {
  if (signals::arrivals() == seen) return;
  seen = signals::arrivals();
  int sig = signals::latest();
  if (signals::passedOnToGame(sig)) ::kill(child, sig);
}

// Waits until the game has ended, passing SIGTERM and SIGHUP on to it. The wait watches the
// game (a pidfd) and the signal self-pipe together, so a signal that arrives between the check
// and the wait still wakes it and is passed on.
void waitForGame(pid_t child, int seen) {
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (pidfd >= 0) {
    for (;;) {
      passOnNewSignals(child, seen);
      pollfd fds[2] = {{pidfd, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
      int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
      if (n < 0 && errno != EINTR) break;
      if (n > 0 && (fds[1].revents & POLLIN) != 0) signals::drainWake();
      if (n > 0 && fds[0].revents != 0) break;
    }
    ::close(pidfd);
  }
  int status = 0;
  for (;;) {
    passOnNewSignals(child, seen);
    if (::waitpid(child, &status, 0) >= 0 || errno != EINTR) break;
  }
}

}  // namespace

void PosixLauncher::run(const std::string& exeName, const std::vector<std::string>& arguments) {
  std::string program = files::resolveDosPath(exeName);
  // A bare name is taken relative to the current directory, never looked up along PATH.
  if (program.find('/') == std::string::npos) program = "./" + program;

  std::vector<std::string> words = splitCommandLine(dosCommandLine(arguments));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exeName.c_str()));
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigset_t noMask;
  sigemptyset(&noMask);
  // An ignored signal stays ignored across exec: the game starts with every default, but for
  // a signal that was ignored when the tool started (SIGHUP under nohup), which stays ignored
  // for the game as it does for the tool.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (signals::ignoredAtStart(sig)) sigdelset(&defaults, sig);
  }
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setsigmask(&attributes, &noMask);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  IgnoreKeyboardSignals ignoring;
  terminal::restoreModeDiscardingInput();
  // Every signal recorded before the game unwound the run at the wait that followed it; one
  // that arrived since the last wait is passed on as soon as the game runs.
  int seen = 0;
  pid_t child = 0;
  int rc = ::posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (rc == 0) {
    reportStarted(child);
    waitForGame(child, seen);
  }
  // A game, or an emulator drawing in the terminal, may leave the terminal altered.
  terminal::restoreMode();
  terminal::discardPendingInput();
}

}  // namespace gridlog
