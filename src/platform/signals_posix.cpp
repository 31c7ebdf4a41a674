// Signals on POSIX: handlers that only record, and a self-pipe that wakes a blocked wait.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "platform/signals_posix.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog::signals {
namespace {

// A signal that `kill -l` has no name for, as the interruption message names it.
constexpr Message unnamedSignal{"signal %d"};

volatile std::sig_atomic_t firstSignal = 0;
volatile std::sig_atomic_t lastSignal = 0;
volatile std::sig_atomic_t arrivalCount = 0;
int pipeRead = -1;
int pipeWrite = -1;

}  // namespace

void wakeWaits() {
  if (pipeWrite < 0) return;
  // The interrupted code may be about to read errno.
  const int error = errno;
  char byte = 1;
  // A full pipe already wakes every waiter; the result does not matter.
  [[maybe_unused]] auto n = ::write(pipeWrite, &byte, 1);
  errno = error;
}

namespace {

extern "C" void recordSignal(int sig) {
  if (firstSignal == 0) firstSignal = sig;
  lastSignal = sig;
  arrivalCount = arrivalCount + 1;
  wakeWaits();
}

struct NamedSignal {
  int number;
  const char* name;
};

// Every signal whose default action would end the tool with the game files changed, apart from
// the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), which keep it: after a
// fault nothing the run holds can be trusted to put the files back. SIGPIPE is ignored instead.
constexpr NamedSignal endingSignals[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
    {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"},     {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGIO, "SIGIO"},
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};

// The real-time signals' range is only known at run time (the C library keeps the first few).
std::vector<int> handledSignals() {
  std::vector<int> all;
  for (const auto& s : endingSignals) all.push_back(s.number);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) all.push_back(sig);
  return all;
}

sigset_t ignoredAtStartSet;

bool wasIgnored(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// The signals whose default action also writes a core file, which must not land in the
// driver's game directory.
bool dumpsCore(int sig) { return sig == SIGQUIT || sig == SIGXCPU || sig == SIGXFSZ; }

}  // namespace

void install() {
  sigemptyset(&ignoredAtStartSet);
  if (pipeRead < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      pipeRead = fds[0];
      pipeWrite = fds[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = recordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or sleep must return
  for (int sig : handledSignals()) {
    // A signal ignored when the tool started stays ignored, as with every POSIX tool: SIGHUP
    // under nohup, SIGINT and SIGQUIT for a background job of a shell without job control.
    if (wasIgnored(sig)) {
      sigaddset(&ignoredAtStartSet, sig);
      continue;
    }
    ::sigaction(sig, &action, nullptr);
  }
  if (wasIgnored(SIGPIPE)) sigaddset(&ignoredAtStartSet, SIGPIPE);
  // A screen that went away (gridlog | tee, with tee ended first) must not end the run with the
  // game files changed: a write to it fails instead, and the run goes on to put them back. The
  // game starts with every default again.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

int pending() { return firstSignal; }

bool ignoredAtStart(int sig) { return sigismember(&ignoredAtStartSet, sig) == 1; }

void unwindIfPending() {
  if (firstSignal != 0) throw RunEnd::interruptedBy(firstSignal);
}

int wakeFd() { return pipeRead; }

int arrivals() { return arrivalCount; }
int latest() { return lastSignal; }

bool passedOnToGame(int sig) { return sig == SIGTERM || sig == SIGHUP; }

std::string name(int sig) {
  for (const auto& s : endingSignals) {
    if (s.number == sig) return s.name;
  }
  // As the shell's `kill -l` names them: the lower half from SIGRTMIN up, the upper half from
  // SIGRTMAX down.
  if (sig == SIGRTMIN) return "SIGRTMIN";
  if (sig == SIGRTMAX) return "SIGRTMAX";
  if (sig > SIGRTMIN && sig - SIGRTMIN <= (SIGRTMAX - SIGRTMIN) / 2)
    return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
  if (sig > SIGRTMIN && sig < SIGRTMAX) return "SIGRTMAX-" + std::to_string(SIGRTMAX - sig);
  return formatText(unnamedSignal, sig);
}

void reraise(int sig) {
  if (dumpsCore(sig)) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
      limit.rlim_cur = 0;
      ::setrlimit(RLIMIT_CORE, &limit);
    }
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  // Not reached for the signals the tool handles; keep the promise of [[noreturn]].
  ::_exit(128 + sig);
}

void drainWake() {
  if (pipeRead < 0) return;
  char bytes[64];
  while (::read(pipeRead, bytes, sizeof bytes) > 0) {
  }
}

void resetForTests() {
  firstSignal = 0;
  lastSignal = 0;
  arrivalCount = 0;
}

}  // namespace gridlog::signals
