// The POSIX host's own part of a run's services (host_services.cpp builds the rest): fork and
// exec for the game.
#include "platform/host_services.h"

#include <memory>

#include "platform/launch_posix.h"

namespace gridlog {

std::unique_ptr<Launcher> HostServices::makeLauncher() { return std::make_unique<PosixLauncher>(); }

}  // namespace gridlog
