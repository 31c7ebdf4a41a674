// gridlog: the program's entry point. Turns the end of a run into the exit status, or into
// the end by the signal that interrupted it, with the terminal as it was found.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/session_driver.h"
#include "driver/wait_second.h"
#include "platform/host_services.h"
#include "util/message.h"
#include "util/run_end.h"

namespace {

using gridlog::Message;

constexpr Message usage{
    "Usage: gridlog [GAME.EXE [ARG...]]\n"
    "\n"
    "Run it in the game's directory around one qualifying or race session of a league\n"
    "event. It reads the event config file (cfg.dat, or the name you type), prepares\n"
    "the game's track text, race CFG file and car files, runs the game, writes the\n"
    "results package for the Race Directors and puts every game file back.\n"
    "\n"
    "  GAME.EXE   the game executable (else asked for, or taken from lapbook.ini)\n"
    "  ARG...     up to four arguments for the game, instead of the run parameters\n"
    "  --help     this text\n"
    "  --version  the title line\n"};

}  // namespace

int main(int argc, char** argv) {
  gridlog::HostServices::prepareProcess();
  std::vector<std::string> arguments(argv, argv + argc);
  if (argc == 2 && arguments[1] == "--help") {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  if (argc == 2 && arguments[1] == "--version") {
    std::printf("%s\n", gridlog::titleLine.c_str());
    return 0;
  }

  gridlog::HostServices services(gridlog::waitSecond_ms);
  int status = 1;
  int signal = 0;
  {
    gridlog::SessionState state = gridlog::stateForArguments(arguments);
    try {
      status = gridlog::runSession(services.host(), state);
    } catch (const gridlog::RunEnd& end) {
      status = end.status;
      signal = end.signal;
    }
  }
  return services.finish(status, signal);
}
