// The real POSIX launch of a real child program (tests/programs/launch_probe.cpp): the name and
// argv the game gets, no search along PATH, the signals it starts with and the tool's own
// while it runs, and the game hung up when the tool dies. Which arguments the game gets, and
// the DOS command line, both hosts hold in launch_test.cpp.
#include "platform/launch_posix.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/launch.h"
#include "platform/signals.h"
#include "platform/signals_posix.h"
#include "results/briefing.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::testing {
namespace {

using Words = std::vector<std::string>;

// The probe's report: "key=value" lines; argv lines are gathered in order.
struct ProbeReport {
  bool ran = false;
  Words argv;
  std::map<std::string, std::string> fields;
};

ProbeReport readProbeReport(const TempDir& dir) {
  ProbeReport report;
  if (!dir.exists("probe.out")) return report;
  report.ran = true;
  auto bytes = dir.read("probe.out");
  std::string text(bytes.begin(), bytes.end());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "argv") {
      report.argv.push_back(value);
    } else {
      report.fields[key] = value;
    }
  }
  return report;
}

// Puts the probe into the directory under a DOS-style name, executable.
void installProbe(const TempDir& dir, const std::string& relative) {
  namespace fs = std::filesystem;
  fs::path target = fs::path(dir.path()) / relative;
  fs::create_directories(target.parent_path());
  fs::copy_file(GRIDLOG_LAUNCH_PROBE, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::uint64_t hexMask(const std::string& text) { return std::stoull(text, nullptr, 16); }
std::uint64_t bitOf(int sig) { return std::uint64_t{1} << (sig - 1); }

// The C library keeps the signals between 32 and SIGRTMIN for its threads and hands them to a
// spawned child ignored; no program can ask for them, so they tell nothing about the launch.
std::uint64_t libcReservedSignals() {
  std::uint64_t mask = 0;
  for (int sig = 32; sig < SIGRTMIN; ++sig) mask |= bitOf(sig);
  return mask;
}

// Sets the given signals' dispositions for the test's length and puts the old ones back.
class SignalDispositions {
 public:
  SignalDispositions(std::initializer_list<int> signals, void (*handler)(int)) {
    for (int sig : signals) {
      struct sigaction wanted {};
      wanted.sa_handler = handler;
      sigemptyset(&wanted.sa_mask);
      struct sigaction old {};
      ::sigaction(sig, &wanted, &old);
      saved_[sig] = old;
    }
  }
  ~SignalDispositions() {
    for (auto& [sig, old] : saved_) ::sigaction(sig, &old, nullptr);
  }
  SignalDispositions(const SignalDispositions&) = delete;
  SignalDispositions& operator=(const SignalDispositions&) = delete;

 private:
  std::map<int, struct sigaction> saved_;
};

struct ArgvCase {
  Words expectedArgv;
  const char* installedAs;
  const char* exeName;
  Words arguments;
};

TEST(PosixLauncher, TheGameGetsExeNameAsStoredAndTheSplitCommandLine) {
  const ArgvCase cases[] = {
      {{"game.exe", "-h", "-f"}, "game.exe", "game.exe", {"-h", "-f"}},
      {{"game.exe"}, "game.exe", "game.exe", {"", ""}},
      {{"game.exe"}, "game.exe", "game.exe", {}},
      {{"game.exe", "-h", "-f", "-x"}, "game.exe", "game.exe", {"-h", " -f  -x"}},
      {{"game.exe", "-h"}, "game.exe", "game.exe", {"-h", "", "-x"}},
      {{"game.exe", "a", "b", "c", "d"}, "game.exe", "game.exe", {"a", "b", "c", "d"}},
      // The name is looked up as DOS looks it up, but the game sees it as the driver typed it.
      {{"GAME.EXE", "-x"}, "game.exe", "GAME.EXE", {"-x", ""}},
      {{"NASCAR\\N2.EXE", "-h"}, "nascar/n2.exe", "NASCAR\\N2.EXE", {"-h", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exeName + std::string(" ") + ::testing::PrintToString(c.arguments));
    TempDir dir;
    installProbe(dir, c.installedAs);
    PosixLauncher launcher;
    launcher.run(c.exeName, c.arguments);
    ProbeReport report = readProbeReport(dir);
    ASSERT_TRUE(report.ran);
    EXPECT_EQ(std::to_string(c.expectedArgv.size()), report.fields["argc"]);
    EXPECT_EQ(c.expectedArgv, report.argv);
  }
}

TEST(PosixLauncher, DoesNotSearchThePath) {
  TempDir onPath;
  installProbe(onPath, "pathgame.exe");
  TempDir gameDir;  // now the current directory
  const char* oldPath = std::getenv("PATH");
  std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (onPath.path() + ":" + savedPath).c_str(), 1);
  PosixLauncher launcher;
  launcher.run("pathgame.exe", {"-h", ""});
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_FALSE(readProbeReport(gameDir).ran);
  EXPECT_FALSE(onPath.exists("probe.out"));
}

TEST(PosixLauncher, TheGameStartsWithEverySignalAtItsDefault) {
  TempDir dir;
  installProbe(dir, "game.exe");
  // Whatever the tool inherited or set for itself must not reach the game: an ignored signal
  // would stay ignored across exec, and a blocked one blocked.
  SignalDispositions ignored({SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1}, SIG_IGN);
  sigset_t block, oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  sigaddset(&block, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &block, &oldMask);
  PosixLauncher launcher;
  launcher.run("game.exe", {});
  ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);

  ProbeReport report = readProbeReport(dir);
  ASSERT_TRUE(report.ran);
  EXPECT_EQ(0u, hexMask(report.fields["SigIgn"]) & ~libcReservedSignals()) << report.fields["SigIgn"];
  EXPECT_EQ(0u, hexMask(report.fields["SigBlk"])) << report.fields["SigBlk"];
  EXPECT_EQ("default", report.fields["SIGINT"]);
  EXPECT_EQ("default", report.fields["SIGQUIT"]);
}

// A signal ignored when the tool starts (SIGHUP under nohup; SIGINT and SIGQUIT for a
// background job of a shell without job control) stays ignored, for the tool and for the game,
// as it does for every POSIX tool; the others are the tool's to handle and the game's default.
// The tool here is a real child process started with those signals ignored.
TEST(PosixLauncher, ASignalIgnoredAtTheStartStaysIgnoredForTheToolAndTheGame) {
  TempDir dir;
  installProbe(dir, "game.exe");
  pid_t tool = ::fork();
  ASSERT_NE(-1, tool);
  if (tool == 0) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction dfl = ignore;
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGHUP, SIGINT, SIGQUIT}) ::sigaction(sig, &ignore, nullptr);
    for (int sig : {SIGTERM, SIGUSR1}) ::sigaction(sig, &dfl, nullptr);
    signals::install();
    int faults = 0;
    for (int sig : {SIGHUP, SIGINT, SIGQUIT}) {
      struct sigaction now {};
      ::sigaction(sig, nullptr, &now);
      if (now.sa_handler != SIG_IGN) faults |= 1;
      ::raise(sig);
    }
    if (signals::pending() != 0) faults |= 2;  // an ignored signal was taken as one that ends the run
    struct sigaction term {};
    ::sigaction(SIGTERM, nullptr, &term);
    if (term.sa_handler == SIG_IGN || term.sa_handler == SIG_DFL) faults |= 4;
    PosixLauncher launcher;
    launcher.run("game.exe", {});
    ::_exit(faults);
  }
  int status = 0;
  ASSERT_EQ(tool, ::waitpid(tool, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: a disposition changed, 2: recorded, 4: SIGTERM not handled";
  ProbeReport report = readProbeReport(dir);
  ASSERT_TRUE(report.ran);
  std::uint64_t ignored = hexMask(report.fields["SigIgn"]) & ~libcReservedSignals();
  EXPECT_EQ(bitOf(SIGHUP) | bitOf(SIGINT) | bitOf(SIGQUIT), ignored) << report.fields["SigIgn"];
}

void recordNothing(int) {}

TEST(PosixLauncher, TheToolIgnoresCtrlCWhileTheGameRunsAndNotAfterwards) {
  TempDir dir;
  installProbe(dir, "game.exe");
  // The tool's own handlers stand before and after the game.
  SignalDispositions handled({SIGINT, SIGQUIT}, recordNothing);
  PosixLauncher launcher;
  launcher.run("game.exe", {});

  ProbeReport report = readProbeReport(dir);
  ASSERT_TRUE(report.ran);
  std::uint64_t parentIgnored = hexMask(report.fields["parentSigIgn"]);
  EXPECT_EQ(bitOf(SIGINT) | bitOf(SIGQUIT), parentIgnored & (bitOf(SIGINT) | bitOf(SIGQUIT)))
      << report.fields["parentSigIgn"];
  for (int sig : {SIGINT, SIGQUIT}) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    EXPECT_EQ(&recordNothing, now.sa_handler) << sig;
  }
}

TEST(PosixLauncher, WhatBecomesOfTheGameIsNotLookedAt) {
  // The probe ends with status 3; the others cannot be started at all. Each launch returns,
  // and the tool's signal handling is as before.
  TempDir dir;
  installProbe(dir, "game.exe");
  dir.write("plain.exe", std::string("#!/bin/sh\necho never > ran.out\n"));
  ::chmod((dir.path() + "/plain.exe").c_str(), 0644);
  dir.makeDir("folder.exe");
  SignalDispositions handled({SIGINT}, recordNothing);
  for (const char* exeName : {"game.exe", "plain.exe", "folder.exe", "missing.exe", "C:\\NASCAR\\GAME.EXE", ""}) {
    SCOPED_TRACE(exeName);
    PosixLauncher launcher;
    launcher.run(exeName, {"-h", ""});
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(&recordNothing, now.sa_handler);
  }
  EXPECT_TRUE(readProbeReport(dir).ran);
  EXPECT_FALSE(dir.exists("ran.out"));
}

// A tool that dies while the game runs (kill -9, a crash) takes the game with it: a game left
// running would go on reading the terminal and take the driver's next command for its input.
// The tool is a real child process here, killed while the probe waits; the probe records the
// hang-up that the kernel sends it.
TEST(PosixLauncher, TheGameIsHungUpWhenTheToolDies) {
  TempDir dir;
  installProbe(dir, "game.exe");
  pid_t tool = ::fork();
  ASSERT_NE(-1, tool);
  if (tool == 0) {
    PosixLauncher launcher;
    launcher.run("game.exe", {"wait", ""});
    ::_exit(0);
  }
  for (int i = 0; i < 500 && !dir.exists("ready"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(dir.exists("ready"));
  ::kill(tool, SIGKILL);
  int status = 0;
  ASSERT_EQ(tool, ::waitpid(tool, &status, 0));
  // Well within the probe's own five seconds: the hang-up comes at once.
  for (int i = 0; i < 100 && !dir.exists("signal.out"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(dir.exists("signal.out")) << "the game did not end within a second of the tool";
  auto received = dir.read("signal.out");
  EXPECT_EQ(std::to_string(SIGHUP) + "\n", std::string(received.begin(), received.end()));
}

// A hang-up or SIGTERM while the game runs goes on to the game; a timer, user or real-time
// signal is the tool's alone and is not. Either way the tool waits for the game's end and only
// then unwinds the run, which puts the game files back.
TEST(PosixLauncher, ASignalWhileTheGameRunsEndsTheRunAfterTheGame) {
  struct SignalCase {
    int passedOn;  // what the game received: the signal, or 0
    int sig;
  };
  const SignalCase cases[] = {
      {SIGTERM, SIGTERM}, {SIGHUP, SIGHUP}, {0, SIGUSR1}, {0, SIGALRM}, {0, SIGXFSZ}, {0, SIGRTMIN + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(signals::name(c.sig));
    TempDir dir;
    installProbe(dir, "game.exe");
    SignalDispositions saved({SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGXFSZ, SIGRTMIN + 1}, SIG_DFL);
    signals::install();
    signals::resetForTests();

    // The signal goes to the thread that waits for the game, as a terminal's hang-up would
    // reach the single-threaded tool. A game that did not get it is then told to stop.
    pthread_t waiting = ::pthread_self();
    std::string ready = dir.path() + "/ready";
    std::thread sender([&] {
      for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::pthread_kill(waiting, c.sig);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      dir.write("stop", std::string());
    });
    TestHost t;
    PosixLauncher launcher;
    Host host{t.console, t.sleeper, t.hostQuery, launcher};
    SessionState state;
    state.arguments = {"gridlog"};
    state.parameters.exeName = "game.exe";
    state.parameters.runParameters = "wait";
    std::optional<RunEnd> end;
    try {
      launchGame(host, state);
    } catch (const RunEnd& e) {
      end = e;
    }
    sender.join();
    signals::resetForTests();
    // Empty the wake-up pipe, so that no later wait in this process wakes for this signal.
    signals::drainWake();

    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(RunEnd::Cause::interrupted, end->cause);
    EXPECT_EQ(c.sig, end->signal);
    auto received = dir.read("signal.out");
    EXPECT_EQ(std::to_string(c.passedOn) + "\n", std::string(received.begin(), received.end()));
  }
}

}  // namespace
}  // namespace gridlog::testing
