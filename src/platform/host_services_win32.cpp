// The Windows host of one run: the Win32 console, the real waits, a host query that finds no
// Windows to refuse, CreateProcessW and a job object for the game, and the console events
// (Ctrl-C, Ctrl-Break, the console's close) recorded and turned into the end of the process.
#include <windows.h>

#include "platform/host_query.h"
#include "platform/host_services.h"
#include "platform/launch_win32.h"
#include "platform/signals.h"
#include "platform/sleep.h"
#include "platform/terminal_posix.h"

namespace gridlog {

namespace {

struct SignalsInstalled {
  SignalsInstalled() { signals::install(); }
};

}  // namespace

struct HostServices::Services {
  explicit Services(int second_ms) : sleeper(second_ms) {}
  // The handler comes before the console, which keeps the console's modes: an event at any
  // moment after that puts them back.
  SignalsInstalled signalsFirst;
  TerminalConsole console;
  RealSleeper sleeper;
  PlainDosHostQuery hostQuery;
  Win32Launcher launcher;
};

void HostServices::prepareProcess() { terminal::openMissingStandardDescriptors(); }

HostServices::HostServices(int second_ms)
    : services_(std::make_unique<Services>(second_ms)),
      host_{services_->console, services_->sleeper, services_->hostQuery, services_->launcher} {}

HostServices::~HostServices() = default;

int HostServices::finish(int status, int signal) {
  services_->console.endAtLineStart();
  terminal::restoreMode();
  // An event that arrived after the game had ended let the run finish first.
  if (signal == 0) signal = signals::pending();
  if (signal != 0) signals::reraise(signal);
  return status;
}

}  // namespace gridlog
