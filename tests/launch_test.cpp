// The launch of the game on both hosts: which arguments the game gets and the DOS command line
// they travel in. The real launch of a real child program is each host's own:
// launch_posix_test.cpp (tests/programs/launch_probe.cpp) and
// tests/windows/launch_win32_test.cpp.
#include "platform/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/briefing.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

using Words = std::vector<std::string>;

struct GameArgumentsCase {
  Words expected;
  Words toolArguments;  // the tool's argv, the program itself first
  std::int16_t argCount;
  const char* runParameters;
};

TEST(GameArguments, FromTheCommandLineOrFromTheRunParameters) {
  const GameArgumentsCase cases[] = {
      {{"-h", "-f"}, {"gridlog"}, 1, "-h -f"},
      {{"", ""}, {"gridlog"}, 1, ""},
      {{"-h", ""}, {"gridlog"}, 1, "-h"},
      {{"", "-h"}, {"gridlog"}, 1, " -h"},
      {{"-h", " -f  -x "}, {"gridlog"}, 1, "-h  -f  -x "},
      // With the executable on the command line, its followers go to the game instead.
      {{}, {"gridlog", "game.exe"}, 2, "-h -f"},
      {{"a", "b"}, {"gridlog", "game.exe", "a", "b"}, 4, "-h -f"},
      {{"a", "b", "c", "d"}, {"gridlog", "game.exe", "a", "b", "c", "d"}, 6, ""},
      {{"a", "b", "c", "d"}, {"gridlog", "game.exe", "a", "b", "c", "d", "sixth"}, 7, ""},
      {{"", "b"}, {"gridlog", "game.exe", "", "b"}, 4, "-x"},
      // A refused executable lowers argCount to 1: the typed run parameters count then.
      {{"-x", ""}, {"gridlog", "bad:name", "a"}, 1, "-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.toolArguments) + " run parameters '" + c.runParameters + "'");
    SessionState state;
    state.arguments = c.toolArguments;
    state.argCount = c.argCount;
    state.parameters.runParameters = c.runParameters;
    EXPECT_EQ(c.expected, gameArguments(state));
  }
}

struct CommandLineCase {
  const char* expected;
  Words arguments;
};

TEST(DosCommandLine, EachArgumentBehindOneBlankUpToTheFirstEmptyOne) {
  const CommandLineCase cases[] = {
      {"", {}},
      {" -h -f", {"-h", "-f"}},
      {" -h", {"-h", ""}},
      {"", {"", "-h"}},
      {" -h", {"-h", "", "-x"}},
      {" -h  -f -x", {"-h", " -f -x"}},
      {" a b c d", {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(c.expected, dosCommandLine(c.arguments));
  }
}

struct SplitCase {
  Words expected;
  const char* commandLine;
};

TEST(DosCommandLine, TheGameSeesItSplitOnRunsOfBlanks) {
  const SplitCase cases[] = {
      {{}, ""},
      {{}, "    "},
      {{"-h"}, " -h"},
      {{"-h", "-f"}, " -h -f"},
      {{"-h", "-f", "-x"}, " -h  -f   -x  "},
      {{"a,b", "c=d"}, "a,b c=d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(c.expected, splitCommandLine(c.commandLine));
  }
}

TEST(LaunchGame, RunsTheStoredExecutableWithTheGameArguments) {
  TestHost t;
  SessionState state;
  state.arguments = {"gridlog"};
  state.parameters.exeName = "GAME.EXE";
  state.parameters.runParameters = "-h -f";
  launchGame(t.host, state);
  ASSERT_EQ(1u, t.launcher.launches.size());
  EXPECT_EQ("GAME.EXE", t.launcher.launches[0].exeName);
  EXPECT_EQ((Words{"-h", "-f"}), t.launcher.launches[0].arguments);
}

}  // namespace
}  // namespace gridlog::testing
