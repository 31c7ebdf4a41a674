// The launch of the game on POSIX: no PATH search, default signal dispositions in the child,
// the game ended with the tool, and a wait that passes SIGTERM and SIGHUP on to the game (the
// other signals the tool records wait for the game's end and then end the run).
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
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
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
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

}  // namespace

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
    waitForGame(child, seen);
  }
  // A game, or an emulator drawing in the terminal, may leave the terminal altered.
  terminal::restoreMode();
  terminal::discardPendingInput();
}

}  // namespace gridlog
