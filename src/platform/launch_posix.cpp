// The launch of the game on POSIX: no PATH search, default signal dispositions in the child,
// the game ended with the tool, and a wait that passes SIGTERM and SIGHUP on to the game (the
// other signals the tool records wait for the game's end and then end the run). The wait's
// portable form is here; Linux's own wait is in launch_linux.cpp, the death signal in
// death_signal_linux.cpp.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/death_signal_posix.h"
#include "platform/files.h"
#include "platform/launch.h"
#include "platform/launch_posix.h"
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

// Starts the game; its process id, or 0 when it could not be started. A game that outlives
// its tool would go on reading the terminal and take the driver's next command line for its
// own input: the kernel hangs it up when the tool dies (the death signal stays across exec, so
// a wrapper that execs DOSBox hands it on). That is set in the child between fork and exec,
// which posix_spawn cannot do; the child calls only what is safe there.
pid_t startGame(const char* program, char* const argv[], const sigset_t& defaults) {
  int report[2];  // the child's exec error; closed by a successful exec
  if (::pipe2(report, O_CLOEXEC) != 0) return 0;
  const pid_t tool = ::getpid();
  // No handler of the tool may run in the child before its dispositions are reset.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &before);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sigismember(&defaults, sig) == 1) ::sigaction(sig, &dfl, nullptr);
    }
    death_signal::hangUpWhenParentDies();
    // The tool died before the death signal stood: the game must not start at all.
    if (::getppid() != tool) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, environ);
    int error = errno;
    ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return 0;
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == 0) return child;
  // Not started (not an executable, missing): nothing ran, as posix_spawn would report.
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

// SIGCHLD wakes the portable wait through the signal pipe while it lasts (with its default
// action, the tool would never hear of it); the record of the signals that end the tool is
// not touched.
extern "C" void wakeOnChildEnd(int /*sig*/) { signals::wakeWaits(); }

class ChildEndWakes {
 public:
  ChildEndWakes() {
    struct sigaction wake {};
    wake.sa_handler = wakeOnChildEnd;
    sigemptyset(&wake.sa_mask);
    ::sigaction(SIGCHLD, &wake, &saved_);
  }
  ~ChildEndWakes() { ::sigaction(SIGCHLD, &saved_, nullptr); }
  ChildEndWakes(const ChildEndWakes&) = delete;
  ChildEndWakes& operator=(const ChildEndWakes&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

namespace launch_host {

void passOnNewSignals(pid_t child, int& seen) {
  if (signals::arrivals() == seen) return;
  seen = signals::arrivals();
  int sig = signals::latest();
  if (signals::passedOnToGame(sig)) ::kill(child, sig);
}

void waitForGamePortably(pid_t child, int seen) {
  ChildEndWakes wakes;
  int status = 0;
  for (;;) {
    passOnNewSignals(child, seen);
    // The game's end is checked after SIGCHLD wakes the pipe, so an end between the check and
    // the poll still wakes it.
    pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return;
    if (ended < 0) continue;
    pollfd wake{signals::wakeFd(), POLLIN, 0};
    if (wake.fd < 0) break;
    int n = ::poll(&wake, 1, -1);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) signals::drainWake();
  }
  // No signal pipe to watch: a blocking wait, which a signal still interrupts.
  for (;;) {
    passOnNewSignals(child, seen);
    if (::waitpid(child, &status, 0) >= 0 || errno != EINTR) return;
  }
}

}  // namespace launch_host

void PosixLauncher::run(const std::string& exeName, const std::vector<std::string>& arguments) {
  files::KeptListings afresh;
  std::string program = files::resolveDosPath(exeName, afresh);
  // A bare name is taken relative to the current directory, never looked up along PATH.
  if (program.find('/') == std::string::npos) program = "./" + program;

  std::vector<std::string> words = splitCommandLine(dosCommandLine(arguments));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exeName.c_str()));
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  // An ignored signal stays ignored across exec: the game starts with every default, but for
  // a signal that was ignored when the tool started (SIGHUP under nohup), which stays ignored
  // for the game as it does for the tool.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (signals::ignoredAtStart(sig)) sigdelset(&defaults, sig);
  }

  IgnoreKeyboardSignals ignoring;
  terminal::restoreModeDiscardingInput();
  // Every signal recorded before the game unwound the run at the wait that followed it; one
  // that arrived since the last wait is passed on as soon as the game runs.
  int seen = 0;
  pid_t child = startGame(program.c_str(), argv.data(), defaults);
  if (child > 0) {
    reportStarted(child);
    launch_host::waitForGame(child, seen);
  }
  // A game, or an emulator drawing in the terminal, may leave the terminal altered.
  terminal::restoreMode();
  terminal::discardPendingInput();
}

}  // namespace gridlog
