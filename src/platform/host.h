// Host: the replaceable services of one run, handed to every step that needs one.
//
// Files are not here: they are always the real file system (tests use temporary directories).
#pragma once

#include "platform/console.h"
#include "platform/host_query.h"
#include "platform/launch.h"
#include "platform/sleep.h"

namespace gridlog {

struct Host {
  Console& console;
  Sleeper& sleeper;
  HostQuery& hostQuery;
  Launcher& launcher;
};

}  // namespace gridlog
