// The POSIX host of one run: the terminal console, the real waits, no Windows to ask about,
// fork and exec for the game, and the signals that end the tool recorded and re-raised.
#include "platform/host_services.h"

#include "platform/host_query.h"
#include "platform/launch_posix.h"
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
  // The handlers come before the console, which keeps the terminal's mode: a signal at any
  // moment after that puts the mode back.
  SignalsInstalled signalsFirst;
  TerminalConsole console;
  RealSleeper sleeper;
  PlainDosHostQuery hostQuery;
  PosixLauncher launcher;
};

void HostServices::prepareProcess() { terminal::openMissingStandardDescriptors(); }

HostServices::HostServices(int second_ms)
    : services_(std::make_unique<Services>(second_ms)),
      host_{services_->console, services_->sleeper, services_->hostQuery, services_->launcher} {}

HostServices::~HostServices() = default;

int HostServices::finish(int status, int signal) {
  services_->console.endAtLineStart();
  terminal::restoreMode();
  // A signal that arrived after the game had ended let the run finish first.
  if (signal == 0) signal = signals::pending();
  if (signal != 0) signals::reraise(signal);
  return status;
}

}  // namespace gridlog
