// The signals that end the tool on POSIX: which are recorded and which keep their default,
// what the screen calls each (real-time ones too), and how the tool ends by one without leaving
// a core file in the game directory. A Ctrl-C at a prompt, which both hosts answer alike, is in
// signals_test.cpp.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <string>

#include "platform/signals_posix.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

TEST(Signals, EverySignalThatWouldEndTheToolIsRecordedAndTheFaultsKeepTheirDefault) {
  const int recorded[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2,  SIGALRM,      SIGVTALRM, SIGPROF,
                          SIGXCPU, SIGXFSZ, SIGIO,  SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
  std::map<int, struct sigaction> saved;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0) saved[sig] = old;
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : faults) ::sigaction(sig, &dfl, nullptr);

  signals::install();
  for (int sig : recorded) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    EXPECT_NE(SIG_DFL, now.sa_handler) << signals::name(sig);
    EXPECT_NE(SIG_IGN, now.sa_handler) << signals::name(sig);
    EXPECT_EQ(0, now.sa_flags & SA_RESTART) << signals::name(sig) << ": a blocked wait must return";
  }
  for (int sig : faults) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    EXPECT_EQ(SIG_DFL, now.sa_handler) << sig;
  }
  struct sigaction pipe {};
  ::sigaction(SIGPIPE, nullptr, &pipe);
  EXPECT_EQ(SIG_IGN, pipe.sa_handler);

  for (auto& [sig, old] : saved) ::sigaction(sig, &old, nullptr);
}

TEST(Signals, TheScreenNamesTheSignal) {
  const std::pair<const char*, int> cases[] = {
      {"SIGINT", SIGINT},
      {"SIGQUIT", SIGQUIT},
      {"SIGUSR1", SIGUSR1},
      {"SIGXFSZ", SIGXFSZ},
      {"SIGSTKFLT", SIGSTKFLT},
      {"SIGRTMIN", SIGRTMIN},
      {"SIGRTMIN+3", SIGRTMIN + 3},
      {"SIGRTMAX", SIGRTMAX},
      {"SIGRTMAX-1", SIGRTMAX - 1},
      // The halves meet as `kill -l` has them: SIGRTMIN+15 and SIGRTMAX-14 on Linux.
      {(SIGRTMAX - SIGRTMIN) % 2 == 0 ? "SIGRTMIN+15" : "SIGRTMIN+14", SIGRTMIN + (SIGRTMAX - SIGRTMIN) / 2},
  };
  for (const auto& [expected, sig] : cases) EXPECT_EQ(expected, signals::name(sig));
}

// The end by SIGQUIT, SIGXCPU or SIGXFSZ would write a core file into the current directory,
// which is the driver's game directory: the tool ends by the signal, without one.
TEST(Signals, TheEndByASignalThatDumpsCoreLeavesNoCoreFile) {
  for (int sig : {SIGQUIT, SIGXCPU, SIGXFSZ, SIGUSR1}) {
    SCOPED_TRACE(signals::name(sig));
    TempDir dir;  // the current directory while the child ends
    pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      rlimit limit{};
      ::getrlimit(RLIMIT_CORE, &limit);
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_CORE, &limit);
      signals::reraise(sig);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(sig, WTERMSIG(status));
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(dir.snapshot().empty());
  }
}

}  // namespace
}  // namespace gridlog::testing
