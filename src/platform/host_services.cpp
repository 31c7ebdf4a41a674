// The real host of one run, the same on every host but for the game's launcher: the host's
// console, the real waits, no Windows to ask about (host_query.h), and the signals that end
// the tool (on Windows the console events) recorded and re-raised.
#include "platform/host_services.h"

#include <memory>

#include "platform/host_query.h"
#include "platform/launch.h"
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
  explicit Services(int second_ms) : sleeper(second_ms), launcher(makeLauncher()) {}
  // The handlers come before the console, which keeps the terminal's (the console's) mode: a
  // signal or a console event at any moment after that puts the mode back.
  SignalsInstalled signalsFirst;
  TerminalConsole console;
  RealSleeper sleeper;
  PlainDosHostQuery hostQuery;
  std::unique_ptr<Launcher> launcher;
};

void HostServices::prepareProcess() { terminal::openMissingStandardDescriptors(); }

HostServices::HostServices(int second_ms)
    : services_(std::make_unique<Services>(second_ms)),
      host_{services_->console, services_->sleeper, services_->hostQuery, *services_->launcher} {}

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
