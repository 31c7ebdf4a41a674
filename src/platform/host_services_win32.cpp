// The Windows host's own part of a run's services (host_services.cpp builds the rest, over the
// Win32 console, its waits and its console events: Ctrl-C, Ctrl-Break and the console's close
// recorded and turned into the end of the process): CreateProcessW and a job object for the
// game.
#include "platform/host_services.h"

#include <memory>

#include "platform/launch_win32.h"

namespace gridlog {

std::unique_ptr<Launcher> HostServices::makeLauncher() { return std::make_unique<Win32Launcher>(); }

}  // namespace gridlog
