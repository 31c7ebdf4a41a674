// gridlog: the program's entry point. Turns the end of a run into the exit status, or into
// the end by the signal that interrupted it, with the terminal as it was found.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/session_driver.h"
#include "driver/wait_second.h"
#include "platform/command_line.h"
#include "platform/host_services.h"
#include "util/format_text.h"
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
// A game executable or an argument for the game is a DOS name or a DOS command line's text: a
// character that DOS's code page has no byte for cannot be part of it.
constexpr Message argumentOutsideCodePage{
    "gridlog: argument %d has a character that code page 437 lacks: no DOS name or game argument can hold it.\n"};

}  // namespace

int main(int argc, char** argv) {
  gridlog::HostServices::prepareProcess();
  auto given = gridlog::command_line::programArguments(argc, argv, gridlog::command_line::PathBytes::dosCodePage);
  if (given.unheld != 0) {
    std::fputs(gridlog::formatText(argumentOutsideCodePage, static_cast<int>(given.unheld)).c_str(), stderr);
    return 1;
  }
  const std::vector<std::string>& arguments = given.values;
  if (arguments.size() == 2 && arguments[1] == "--help") {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  if (arguments.size() == 2 && arguments[1] == "--version") {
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
